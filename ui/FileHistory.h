#pragma once
// What the user opened, kept in the user's settings (not in conf.ini, which the user edits and
// which may sit read-only beside the program): the folder each open command last used, so that
// its dialog starts there, and the last selections for "Open recent".
#include <QString>
#include <QStringList>

#include <vector>

class QSettings;

namespace tarvik {

// The commands that ask for files; each remembers its own folder.
enum class OpenCommand { Kiss, Satnogs, Continuum };

struct RecentSelection {
    OpenCommand command = OpenCommand::Kiss;
    QStringList paths;

    bool operator==(const RecentSelection&) const = default;
};

inline constexpr int kRecentSelectionCount = 8;

// The folder the command's dialog last took files from; empty when it never did.
QString LastFolder(const QSettings& settings, OpenCommand command);
// Keeps the selection's folder for its command and puts the selection first in the recent list
// (moving it up when it is there already, dropping the oldest beyond kRecentSelectionCount).
// An empty selection changes nothing.
void RememberSelection(QSettings& settings, const RecentSelection& selection);
// Newest first.
std::vector<RecentSelection> RecentSelections(QSettings& settings);
// The menu text of entry number (from 1): the first file's name, how many more, and the kind of
// file when it is not a KISS capture.
QString RecentSelectionText(const RecentSelection& selection, int number);

}  // namespace tarvik
