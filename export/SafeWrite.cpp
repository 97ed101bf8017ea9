#include "export/SafeWrite.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <streambuf>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tarvik {

namespace {

std::string ReasonText(int error) {
    return std::generic_category().message(error != 0 ? error : EIO);
}

std::FILE* OpenFile(const fs::path& path, bool exclusive, bool append = false) {
#ifdef _WIN32
    return _wfopen(path.c_str(), append ? L"ab" : exclusive ? L"wbx" : L"wb");
#else
    return std::fopen(path.c_str(), append ? "ab" : exclusive ? "wbx" : "wb");
#endif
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
#ifdef _WIN32
            if (_commit(_fileno(file_)) != 0) return Fail();
#else
            // A pipe or terminal cannot be synced; only regular files reach this.
            if (fsync(fileno(file_)) != 0 && errno != EINVAL) return Fail();
#endif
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

// Runs the writer over an open file and closes it. Returns 0 or the system error.
int WriteAndClose(std::FILE* file, bool toDisk, const std::function<void(std::ostream&)>& write) {
    int error = 0;
    {
        FileStreamBuf buffer(file);
        std::ostream out(&buffer);
        try {
            write(out);
        } catch (...) {
            std::fclose(file);
            throw;
        }
        out.flush();
        if (!buffer.Finish(toDisk)) error = buffer.Error();
        else if (!out) error = EIO;
    }
    errno = 0;
    if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    return error;
}

fs::path TemporaryName(const fs::path& target) {
    static std::mt19937_64 random{std::random_device{}()};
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

WriteResult Failed(const fs::path& target, int error) {
    WriteResult r;
    r.path = target;
    r.reason = ReasonText(error);
    return r;
}

}  // namespace

std::string WriteResult::Message() const {
    return ok ? path.string() : path.string() + ": " + reason;
}

WriteResult WriteFileSafely(const fs::path& target, const std::function<void(std::ostream&)>& write, bool syncToDisk) {
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    const bool exists = fs::exists(status);

    if (exists && !fs::is_regular_file(status)) {
        // A device or pipe cannot be replaced by a rename, and a half-written stream cannot be
        // taken back: write to it as it is.
        errno = 0;
        std::FILE* file = OpenFile(target, false);
        if (file == nullptr) return Failed(target, errno);
        const int error = WriteAndClose(file, false, write);
        if (error != 0) return Failed(target, error);
        WriteResult r;
        r.ok = true;
        r.path = target;
        return r;
    }

    // Through a link, replace the file it names and keep the link.
    fs::path real = target;
    if (exists && fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec) real = resolved;
    }

    std::FILE* file = nullptr;
    fs::path temporary;
    for (int attempt = 0; attempt < 100 && file == nullptr; ++attempt) {
        temporary = TemporaryName(real);
        errno = 0;
        file = OpenFile(temporary, true);
        if (file == nullptr && errno != EEXIST) return Failed(target, errno);
    }
    if (file == nullptr) return Failed(target, EEXIST);

    int error = 0;
    try {
        error = WriteAndClose(file, syncToDisk, write);
    } catch (...) {
        fs::remove(temporary, ec);
        throw;
    }
    if (error == 0 && exists) fs::permissions(temporary, status.permissions(), ec);  // best effort
    if (error == 0) {
        fs::rename(temporary, real, ec);
        if (ec) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            WriteResult r;
            r.path = target;
            r.reason = ec.message();
            return r;
        }
    }
    if (error != 0) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return Failed(target, error);
    }
    WriteResult r;
    r.ok = true;
    r.path = target;
    return r;
}

WriteResult AppendToFile(const fs::path& target, const std::string& bytes) {
    errno = 0;
    std::FILE* file = OpenFile(target, false, true);
    if (file == nullptr) return Failed(target, errno);
    const int error = WriteAndClose(file, false, [&](std::ostream& out) { out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); });
    if (error != 0) return Failed(target, error);
    WriteResult r;
    r.ok = true;
    r.path = target;
    return r;
}

}  // namespace tarvik
