#pragma once
// Where the program finds conf.ini and keeps its files: the program folder when it may write
// there (a portable install), otherwise the per-user folders.
#include <QString>

namespace tarvik {

struct ProgramFolders {
    QString program;     // the folder that holds the executable
    QString work;        // files/, images/ and files.txt
    QString userConfig;  // conf.ini when the program folder has none
};

// The folders of this run: program folder, QStandardPaths' AppDataLocation and the config folder
// both programs read conf.ini from (settings/ConfFile.h).
ProgramFolders DefaultFolders();

// True when a file can be created in folder.
bool IsWritableFolder(const QString& folder);
// True when the program folder is the bin/ of an installed prefix: share/applications beside it
// holds our desktop entry.
bool IsInstalledProgramFolder(const QString& programFolder);
// The program folder when it is writable and not an installed prefix's bin/ (which root, or the
// owner of a prefix in the home folder, could write to), else the per-user data folder (created
// when missing).
QString ChooseWorkFolder(const QString& programFolder, const QString& userDataFolder);
// conf.ini of the program folder when it exists, else the one of the user's config folder (which
// may not exist either).
QString ConfigFilePath(const ProgramFolders& folders);
// Creates files/ and images/ in the work folder; existing folders stay as they are and a failure
// is not reported (the commands that write there report it).
void CreateWorkFolders(const QString& workFolder);

}  // namespace tarvik
