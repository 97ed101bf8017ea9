#pragma once
// The few file operations that differ between Linux and Windows, kept in one place so the rest of
// the writer stays portable: FilePlatformPosix.cpp and FilePlatformWindows.cpp.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace tarvik::platform {

// Paths travel through the program as text: on Linux a name's bytes as they are, on Windows UTF-8
// (the system's wide names, converted). A path made from such a text on Windows must read it as
// UTF-8: std::filesystem::path and the narrow file calls would take the ANSI code page and lose
// every letter outside it.
std::filesystem::path PathFromText(const std::string& text);
std::string TextFromPath(const std::filesystem::path& path);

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

// A C file written from the start ("wb"), created only when missing (exclusive), or appended to.
std::FILE* OpenFileForWriting(const std::filesystem::path& path, bool exclusive, bool append = false);
// The name through which standard input is read as a file ("/dev/stdin"); nothing where the
// system has none.
std::optional<std::string> StandardInputName();

// Puts what the file holds on the disk; false (errno set) when the system could not.
bool SyncFile(std::FILE* file);

}  // namespace tarvik::platform
