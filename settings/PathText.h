#pragma once
// Paths between Qt and the core, the one seam for it: the window and the Qt libraries hold a path
// as a QString, the core as text (a name's bytes on Linux, UTF-8 on Windows; see
// export/FilePlatform.h). One file per platform: PathTextPosix.cpp, PathTextWindows.cpp.
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>

namespace tarvik {

// Lossless on Linux, where a file name is any bytes: a byte that is not part of valid UTF-8
// travels in the QString as the lone surrogate U+DC80..U+DCFF and goes back to the system as itself.
std::filesystem::path ToFsPath(const QString& path);
QString FromFsPath(const std::filesystem::path& path);
// A path of the window as the core takes it.
std::string CorePathText(const QString& path);
// Texts of the core that may hold a path (result lines, error messages).
QString FromNativeText(const std::string& text);
// The program's arguments (without its name) as the window takes file names: from argv byte for
// byte on Linux, from the wide command line on Windows. Needs the application object.
QStringList ArgumentsAsPaths(int argc, char** argv);
// The current folder as Qt spells it, or "." when that spelling would name another folder (a name
// that is not valid in the locale's encoding).
QString CurrentFolderText();

}  // namespace tarvik
