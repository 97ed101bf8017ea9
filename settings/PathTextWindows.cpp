/*
 * Converts paths on Windows through wide strings, which QString and std::filesystem::path both
 * hold as UTF-16, so no escaping is needed. The core's texts come back as UTF-8, and the arguments
 * come from Qt's own command line.
 */
#include "settings/PathText.h"

#include "export/FilePlatform.h"

#include <QCoreApplication>
#include <QDir>

namespace tarvik {

std::filesystem::path ToFsPath(const QString& path) { return std::filesystem::path(path.toStdWString()); }

QString FromFsPath(const std::filesystem::path& path) { return QString::fromStdWString(path.native()); }

std::string CorePathText(const QString& path) { return platform::TextFromPath(ToFsPath(path)); }

// The core's texts name paths in UTF-8 here.
QString FromNativeText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QStringList ArgumentsAsPaths(int, char**) { return QCoreApplication::arguments().mid(1); }

QString CurrentFolderText() { return QDir::currentPath(); }

}  // namespace tarvik
