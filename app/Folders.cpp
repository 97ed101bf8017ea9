/*
 * Picks and prepares the folders a run uses. DefaultFolders combines the executable's folder, a
 * work folder chosen by ChooseWorkFolder and the user config folder. ConfigFilePath and
 * CreateWorkFolders then work from that result.
 */
#include "app/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "app/ProgramFolder.h"
#include "settings/ConfFile.h"

namespace tarvik {

bool IsWritableFolder(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
    // access() says yes to root on a read-only mount; a real file says what is true.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".tarvik-probe-XXXXXX")));
    // The probe file is removed when it goes out of scope, so the check leaves nothing behind.
    return probe.open();
}

bool IsInstalledProgramFolder(const QString& programFolder) {
    if (programFolder.isEmpty()) return false;
    const QString entry = QStringLiteral("../share/applications/" TARVIK_APP_ID ".desktop");
    return QFileInfo::exists(QDir(programFolder).filePath(entry));
}

QString ChooseWorkFolder(const QString& programFolder, const QString& userDataFolder) {
    // A portable copy writes beside itself. An installed copy uses the per-user data folder even
    // when its own folder is writable.
    if (!IsInstalledProgramFolder(programFolder) && IsWritableFolder(programFolder)) return programFolder;
    QDir().mkpath(userDataFolder);
    return userDataFolder;
}

ProgramFolders DefaultFolders() {
    ProgramFolders folders;
    folders.program = ProgramFolder();
    folders.work = ChooseWorkFolder(folders.program, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    folders.userConfig = UserConfigFolder();
    return folders;
}

QString ConfigFilePath(const ProgramFolders& folders) {
    return ConfFileIn(folders.program, folders.userConfig);
}

void CreateWorkFolders(const QString& workFolder) {
    // An empty name is skipped, because a QDir of an empty name is the current folder.
    if (workFolder.isEmpty()) return;
    const QDir work(workFolder);
    work.mkpath(QStringLiteral("files"));
    work.mkpath(QStringLiteral("images"));
}

}  // namespace tarvik
