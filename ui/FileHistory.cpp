/*
 * Keeps the last folder of each open command and a list of recent selections in QSettings, under
 * "folders/<command>" and the "recent" array of command/paths entries. RememberSelection reads the
 * list through RecentSelections, moves or inserts the new selection at the front, trims it and
 * rewrites all of it. RecentSelectionText turns an entry into its menu caption.
 */
#include "ui/FileHistory.h"

#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <optional>

namespace tarvik {

namespace {

// These keys are written into the settings; an entry whose key no longer matches a command is
// dropped when read back.
QString CommandKey(OpenCommand command) {
    switch (command) {
        case OpenCommand::Kiss: return QStringLiteral("kiss");
        case OpenCommand::Satnogs: return QStringLiteral("satnogs");
        case OpenCommand::Continuum: return QStringLiteral("continuum");
    }
    return QString();
}

std::optional<OpenCommand> CommandOfKey(const QString& key) {
    for (OpenCommand command : {OpenCommand::Kiss, OpenCommand::Satnogs, OpenCommand::Continuum})
        if (CommandKey(command) == key) return command;
    return std::nullopt;
}

QString FolderKey(OpenCommand command) { return QStringLiteral("folders/") + CommandKey(command); }

const QString kRecentArray = QStringLiteral("recent");

void WriteRecent(QSettings& settings, const std::vector<RecentSelection>& recent) {
    // The old array is removed first so that no entry of a longer earlier list stays behind.
    settings.remove(kRecentArray);
    settings.beginWriteArray(kRecentArray, static_cast<int>(recent.size()));
    for (std::size_t i = 0; i < recent.size(); ++i) {
        settings.setArrayIndex(static_cast<int>(i));
        settings.setValue(QStringLiteral("command"), CommandKey(recent[i].command));
        settings.setValue(QStringLiteral("paths"), recent[i].paths);
    }
    settings.endArray();
}

}  // namespace

QString LastFolder(const QSettings& settings, OpenCommand command) {
    return settings.value(FolderKey(command)).toString();
}

void RememberSelection(QSettings& settings, const RecentSelection& selection) {
    if (selection.paths.isEmpty()) return;
    // The folder remembered is that of the first path.
    settings.setValue(FolderKey(selection.command), QFileInfo(selection.paths.first()).absolutePath());

    std::vector<RecentSelection> recent = RecentSelections(settings);
    // A match needs the same command and the same paths in the same order. Example: [A, B, C] with
    // B remembered gives [B, A, C]; a new ninth entry pushes the oldest off.
    recent.erase(std::remove(recent.begin(), recent.end(), selection), recent.end());
    recent.insert(recent.begin(), selection);
    if (recent.size() > kRecentSelectionCount) recent.resize(kRecentSelectionCount);
    WriteRecent(settings, recent);
}

std::vector<RecentSelection> RecentSelections(QSettings& settings) {
    std::vector<RecentSelection> recent;
    const int size = settings.beginReadArray(kRecentArray);
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        const std::optional<OpenCommand> command = CommandOfKey(settings.value(QStringLiteral("command")).toString());
        const QStringList paths = settings.value(QStringLiteral("paths")).toStringList();
        // An entry written by another version, or edited by hand, is left out rather than guessed.
        if (command && !paths.isEmpty() && recent.size() < kRecentSelectionCount) recent.push_back({*command, paths});
    }
    settings.endArray();
    return recent;
}

QString RecentSelectionText(const RecentSelection& selection, int number) {
    // A "&" of a file name would otherwise underline the next letter.
    QString name = QFileInfo(selection.paths.first()).fileName();
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // Example: number 2, "pass.kss" plus two more, Satnogs gives "&2 pass.kss and 2 more
    // (Satnogs)", with 2 as the menu accelerator.
    QString text = QStringLiteral("&%1 %2").arg(number).arg(name);
    if (selection.paths.size() > 1) text += QStringLiteral(" and %1 more").arg(selection.paths.size() - 1);
    if (selection.command == OpenCommand::Satnogs) text += QStringLiteral(" (Satnogs)");
    if (selection.command == OpenCommand::Continuum) text += QStringLiteral(" (field strength)");
    return text;
}

}  // namespace tarvik
