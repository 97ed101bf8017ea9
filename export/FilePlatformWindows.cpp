/*
 * Windows side of the file operations. Path text is UTF-8, converted to and from the system's wide
 * names. Files open through their wide names. There is no standard-stream detection, no unnamed
 * file and no standard input name, so callers take their fallback paths.
 */
#include "export/FilePlatform.h"

#include <cerrno>
#include <string>

#include <io.h>

namespace fs = std::filesystem;

namespace tarvik::platform {

fs::path PathFromText(const std::string& text) {
    // The bytes are reinterpreted as char8_t, so the path reads them as UTF-8 and not in the ANSI
    // code page.
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string TextFromPath(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Never matches, so every target goes through the temporary-file path.
std::optional<int> StandardStreamNamedBy(const fs::path&) { return std::nullopt; }

std::FILE* OpenStreamForWriting(int fd) {
    // The file writes to a duplicate, so closing it leaves fd open.
    const int copy = _dup(fd);
    return copy < 0 ? nullptr : _fdopen(copy, "wb");
}

// ENOTSUP makes the caller create a named temporary file instead.
std::FILE* OpenUnnamedFile(const fs::path&) {
    errno = ENOTSUP;
    return nullptr;
}

int NameUnnamedFile(std::FILE*, const fs::path&) { return ENOTSUP; }

std::optional<std::string> StandardInputName() { return std::nullopt; }

std::FILE* OpenFileForWriting(const fs::path& path, bool exclusive, bool append) {
    // The wide native name keeps letters outside the ANSI code page.
    return _wfopen(path.c_str(), append ? L"ab" : exclusive ? L"wbx" : L"wb");
}

bool SyncFile(std::FILE* file) { return _commit(_fileno(file)) == 0; }

}  // namespace tarvik::platform
