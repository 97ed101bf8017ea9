#include "export/SafeWrite.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <streambuf>
#include <system_error>
#include <vector>

#include "export/FilePlatform.h"

namespace fs = std::filesystem;

namespace tarvik {

namespace {

std::string ReasonText(int error) {
    return std::generic_category().message(error != 0 ? error : EIO);
}

// A stream buffer over a C file that remembers the first system error, so the caller can tell the
// user why the write failed (a full disk, a lost network share) rather than just that it did.
class FileStreamBuf : public std::streambuf {
public:
    explicit FileStreamBuf(std::FILE* file) : file_(file) { setp(buffer_, buffer_ + sizeof buffer_); }
    int Error() const { return error_; }

    // Flushes everything to the system and, for a file about to replace another, to the disk.
    bool Finish(bool toDisk) {
        if (!Drain()) return false;
        errno = 0;
        if (std::fflush(file_) != 0) return Fail();
        if (toDisk) {
            if (!platform::SyncFile(file_)) return Fail();
        }
        return true;
    }

protected:
    int_type overflow(int_type ch) override {
        if (!Drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    bool Fail() {
        if (error_ == 0) error_ = errno != 0 ? errno : EIO;
        return false;
    }
    bool Drain() {
        if (error_ != 0) return false;
        const auto n = static_cast<std::size_t>(pptr() - pbase());
        errno = 0;
        if (n != 0 && std::fwrite(pbase(), 1, n, file_) != n) return Fail();
        setp(buffer_, buffer_ + sizeof buffer_);
        return true;
    }

    std::FILE* file_;
    int error_ = 0;
    char buffer_[1 << 16];
};

// Runs the writer over an open file and flushes it, to the disk when toDisk. Returns 0 or the
// system error; the file stays open.
int WriteAndFinish(std::FILE* file, bool toDisk, const std::function<void(std::ostream&)>& write) {
    FileStreamBuf buffer(file);
    std::ostream out(&buffer);
    write(out);
    out.flush();
    if (!buffer.Finish(toDisk)) return buffer.Error();
    return out ? 0 : EIO;
}

int Close(std::FILE* file, int error) {
    errno = 0;
    if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    return error;
}

// Runs the writer over an open file and closes it. Returns 0 or the system error.
int WriteAndClose(std::FILE* file, bool toDisk, const std::function<void(std::ostream&)>& write) {
    int error = 0;
    try {
        error = WriteAndFinish(file, toDisk, write);
    } catch (...) {
        std::fclose(file);
        throw;
    }
    return Close(file, error);
}

// The name of a temporary file for target: "." + its name + "." + 16 hex digits + ".tmp".
fs::path TemporaryName(const fs::path& target) {
    // Per thread: the season's site writes its files from two threads.
    thread_local std::mt19937_64 random{std::random_device{}()};
    // Native text, so a name the system code page cannot spell still works on Windows; cut so the
    // suffix cannot push it past the system's limit for a name.
    fs::path::string_type name = target.filename().native();
    if (name.size() > 100) name.resize(100);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random()));
    fs::path file(".");
    file += name;
    file += suffix;
    return target.parent_path() / file;
}

bool IsTemporaryNameOf(const fs::path& candidate, const fs::path& target) {
    const fs::path sample = TemporaryName(target).filename();
    const auto name = candidate.filename().native();
    const auto prefixLength = sample.native().size() - 21;  // ".<16 hex>.tmp"
    if (name.size() != sample.native().size() || name.compare(0, prefixLength, sample.native(), 0, prefixLength) != 0)
        return false;
    for (std::size_t i = prefixLength + 1; i < prefixLength + 17; ++i) {
        const auto c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return name.compare(prefixLength + 17, 4, sample.native(), prefixLength + 17, 4) == 0;
}

// Temporary files of target that a run killed before its rename left behind.
void RemoveStaleTemporaries(const fs::path& target) {
    std::error_code ec;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (IsTemporaryNameOf(it->path(), target)) stale.push_back(it->path());
    for (const fs::path& file : stale) fs::remove(file, ec);
}

WriteResult Failed(const fs::path& target, int error) {
    WriteResult r;
    r.path = target;
    r.reason = ReasonText(error);
    return r;
}

WriteResult Refused(const fs::path& target, const std::string& reason) {
    WriteResult r;
    r.path = target;
    r.reason = reason;
    return r;
}

WriteResult Succeeded(const fs::path& target) {
    WriteResult r;
    r.ok = true;
    r.path = target;
    return r;
}

// A device, a pipe or a standard stream cannot be replaced by a rename, and a half-written stream
// cannot be taken back: write to it as it is.
WriteResult WriteInPlace(const fs::path& target, std::FILE* file, const std::function<void(std::ostream&)>& write) {
    if (file == nullptr) return Failed(target, errno);
    const int error = WriteAndClose(file, false, write);
    return error != 0 ? Failed(target, error) : Succeeded(target);
}

// The file the text is written into before it takes the target's place. Where the system allows,
// it has no name until the write succeeded, so a killed run leaves nothing behind.
struct Temporary {
    std::FILE* file = nullptr;
    bool unnamed = false;
    fs::path path;
    int error = 0;
};

// A user's export looks for stale temporary files of its target every time; the many files a
// download writes (which need a scan of their folder each) only where they leave named ones.
Temporary CreateTemporary(const fs::path& real, bool isExport) {
    Temporary t;
    if (isExport) RemoveStaleTemporaries(real);
    errno = 0;
    t.file = platform::OpenUnnamedFile(real.parent_path());
    if (t.file != nullptr) {
        t.unnamed = true;
        return t;
    }
    if (!isExport) RemoveStaleTemporaries(real);
    for (int attempt = 0; attempt < 100 && t.file == nullptr; ++attempt) {
        t.path = TemporaryName(real);
        errno = 0;
        t.file = platform::OpenFileForWriting(t.path, true);
        if (t.file == nullptr && errno != EEXIST) break;
    }
    if (t.file == nullptr) t.error = errno != 0 ? errno : EEXIST;
    return t;
}

// Gives an unnamed temporary a name next to real, so the rename can put it in place.
int NameTemporary(Temporary& t, const fs::path& real) {
    if (!t.unnamed) return 0;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        t.path = TemporaryName(real);
        error = platform::NameUnnamedFile(t.file, t.path);
    }
    if (error != 0) t.path.clear();
    return error;
}

// Writes into a temporary file and renames it over real; on failure removes it again.
int ReplaceWhole(const fs::path& real, const fs::file_status& old, const std::function<void(std::ostream&)>& write,
                 bool syncToDisk) {
    Temporary t = CreateTemporary(real, syncToDisk);
    if (t.file == nullptr) return t.error;
    int error = 0;
    std::error_code ec;
    try {
        error = WriteAndFinish(t.file, syncToDisk, write);
    } catch (...) {
        std::fclose(t.file);
        if (!t.path.empty()) fs::remove(t.path, ec);
        throw;
    }
    if (error == 0) error = NameTemporary(t, real);
    error = Close(t.file, error);
    if (error == 0 && fs::exists(old)) fs::permissions(t.path, old.permissions(), ec);  // best effort
    if (error == 0) {
        fs::rename(t.path, real, ec);
        if (ec) error = ec.value();
    }
    if (error != 0 && !t.path.empty()) fs::remove(t.path, ec);
    return error;
}

}  // namespace

std::string WriteResult::Message() const {
    return ok ? path.string() : path.string() + ": " + reason;
}

WriteResult WriteFileSafely(const fs::path& target, const std::function<void(std::ostream&)>& write, bool syncToDisk) {
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    const bool exists = fs::exists(status);
    const bool isLink = fs::is_symlink(fs::symlink_status(target, ec));

    if (const auto stream = platform::StandardStreamNamedBy(target))
        return WriteInPlace(target, platform::OpenStreamForWriting(*stream), write);
    if (isLink && !exists) return Refused(target, "it is a symbolic link to a file that does not exist");
    // Said as it is on every system (Windows would only say "Permission denied").
    if (fs::is_directory(status)) return Failed(target, EISDIR);
    if (exists && !fs::is_regular_file(status)) {
        errno = 0;
        return WriteInPlace(target, platform::OpenFileForWriting(target, false), write);
    }

    // Through a link, replace the file it names and keep the link.
    fs::path real = target;
    if (isLink) {
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec) real = resolved;
    }
    const int error = ReplaceWhole(real, status, write, syncToDisk);
    return error != 0 ? Failed(target, error) : Succeeded(target);
}

WriteResult AppendToFile(const fs::path& target, const std::string& bytes) {
    std::error_code ec;
    if (fs::is_directory(target, ec)) return Failed(target, EISDIR);
    const std::uintmax_t oldSize = fs::exists(target, ec) ? fs::file_size(target, ec) : 0;
    if (ec) return Failed(target, ec.value());
    errno = 0;
    std::FILE* file = platform::OpenFileForWriting(target, false, true);
    if (file == nullptr) return Failed(target, errno);
    const int error = WriteAndClose(file, false, [&](std::ostream& out) { out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); });
    if (error == 0) return Succeeded(target);
    // All or nothing: a torn line would glue the next run's line onto it.
    fs::resize_file(target, oldSize, ec);
    return Failed(target, error);
}

}  // namespace tarvik
