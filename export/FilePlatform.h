#pragma once
// The few file operations that differ between Linux and Windows, kept in one place so the rest of
// the writer stays portable.
#include <cstdio>
#include <filesystem>
#include <optional>

namespace tarvik::platform {

// The open stream that target names: /dev/stdout, /dev/fd/N, /proc/self/fd/N of any open N, or
// any other name of the very file a standard stream (0, 1, 2) is open on. Such a target must be
// written through the stream itself: opening it anew would cut it, renaming over it would lose it.
std::optional<int> StandardStreamNamedBy(const std::filesystem::path& target);

// A new C file writing to the open stream fd, which it does not cut; closing it leaves fd open.
std::FILE* OpenStreamForWriting(int fd);

// A file without a name in folder, which vanishes by itself if the process dies before it is
// given one; nullptr where the system or the file system cannot make one (errno tells why).
std::FILE* OpenUnnamedFile(const std::filesystem::path& folder);

// Gives the unnamed file the name path (which must not exist). Returns 0 or the system error.
int NameUnnamedFile(std::FILE* file, const std::filesystem::path& path);

}  // namespace tarvik::platform
