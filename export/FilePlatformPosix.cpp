/*
 * Linux and POSIX side of the file operations. Path text is the name's bytes as they are. A target
 * is matched to a standard stream by its name, or by device and inode against descriptors 0 to 2.
 * Streams are written through a copied descriptor. Temporary files are made unnamed with O_TMPFILE
 * and later linked into place with linkat.
 */
#include "export/FilePlatform.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tarvik::platform {

fs::path PathFromText(const std::string& text) { return fs::path(text); }

std::string TextFromPath(const fs::path& path) { return path.string(); }

namespace {
// "/dev/fd/N", "/proc/self/fd/N", "/dev/stdout": the number N of a name that stands for one of
// the process's open descriptors.
std::optional<int> DescriptorInName(const fs::path& target) {
    // Normalizing lets "/dev/./stdout" or "/dev//fd/1" match the plain names.
    const std::string text = target.lexically_normal().string();
    if (text == "/dev/stdin") return 0;
    if (text == "/dev/stdout") return 1;
    if (text == "/dev/stderr") return 2;
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (text.rfind(prefix, 0) != 0) continue;
        const std::string digits = text.substr(prefix.size());
        // At most six digits, so std::stoi cannot overflow. "/dev/fd/", "/dev/fd/1a" and
        // "/dev/fd/1234567" are all rejected.
        if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const int fd = std::stoi(digits);
        // Only a descriptor that is open counts: "/dev/fd/9" with 9 closed gives nothing.
        if (::fcntl(fd, F_GETFD) == -1) return std::nullopt;
        return fd;
    }
    return std::nullopt;
}
}  // namespace

std::optional<int> StandardStreamNamedBy(const fs::path& target) {
    if (auto named = DescriptorInName(target)) return named;
    struct stat file {};
    // Only regular files are compared by device and inode. A stream opened read-only, such as the
    // usual standard input, is skipped by the access-mode test.
    if (::stat(target.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return std::nullopt;
    for (int fd = 0; fd <= 2; ++fd) {
        struct stat stream {};
        if (::fstat(fd, &stream) == 0 && stream.st_dev == file.st_dev && stream.st_ino == file.st_ino &&
            (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY)
            return fd;
    }
    return std::nullopt;
}

std::FILE* OpenStreamForWriting(int fd) {
    // The copy is placed at descriptor 3 or above and closes on exec. fclose then closes only the
    // copy and leaves fd open.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) return nullptr;
    std::FILE* file = ::fdopen(copy, "wb");
    if (file == nullptr) ::close(copy);
    return file;
}

std::FILE* OpenUnnamedFile(const fs::path& folder) {
#ifdef O_TMPFILE
    // An empty folder means the current directory. The 0666 mode is reduced by the umask.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) ::close(fd);
    return file;
#else
    (void)folder;
    // Without O_TMPFILE the caller falls back to a named temporary file.
    errno = ENOTSUP;
    return nullptr;
#endif
}

int NameUnnamedFile(std::FILE* file, const fs::path& path) {
    // Linking through /proc/self/fd with AT_SYMLINK_FOLLOW gives the open file a name. linkat
    // fails with EEXIST when path already exists.
    const std::string self = "/proc/self/fd/" + std::to_string(::fileno(file));
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    const int error = errno;
#ifdef AT_EMPTY_PATH
    // AT_EMPTY_PATH links the descriptor directly, for when /proc is not mounted.
    if (::linkat(::fileno(file), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
#endif
    // The error of the first attempt is reported. EIO is used if that attempt left errno at 0.
    return error != 0 ? error : EIO;
}

std::optional<std::string> StandardInputName() { return "/dev/stdin"; }

std::FILE* OpenFileForWriting(const fs::path& path, bool exclusive, bool append) {
    // Append takes precedence over exclusive. "wbx" fails with EEXIST when the file exists.
    return std::fopen(path.c_str(), append ? "ab" : exclusive ? "wbx" : "wb");
}

// A pipe or terminal cannot be synced (EINVAL); only regular files ask for it.
bool SyncFile(std::FILE* file) { return fsync(fileno(file)) == 0 || errno == EINVAL; }

}  // namespace tarvik::platform
