/*
 * Picks the conf.ini path: the program folder's copy when it exists or when no user folder is
 * given, otherwise the user folder's.
 */
#include "forward/ConfLocation.h"

#include <QDir>
#include <QFileInfo>

namespace tarvik::forward {

QString ConfFileIn(const QString& programFolder, const QString& userConfigFolder) {
    const QString inProgram = QDir(programFolder).filePath(QStringLiteral("conf.ini"));
    if (QFileInfo::exists(inProgram) || userConfigFolder.isEmpty()) return inProgram;
    return QDir(userConfigFolder).filePath(QStringLiteral("conf.ini"));
}

}  // namespace tarvik::forward
