// Files that reach the window without its dialogs: dropped on it, or chosen again under
// "Open recent"; and the memory the dialogs and these keep in the user's settings.
#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include "input/FileKind.h"
#include "ui/Form1.h"
#include "ui/ProgramTitle.h"
#include "ui/ProgressFeed.h"

namespace tarvik {

namespace {

QStringList DroppedLocalFiles(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths.push_back(QDir::toNativeSeparators(url.toLocalFile()));
    return paths;
}

QString RefusalText(const QString& path, InputFileKind kind) {
    if (kind == InputFileKind::Unreadable) return path + QStringLiteral(": cannot be read");
    return path + QStringLiteral(": neither a KISS capture (.kss) nor a Satnogs log or field-strength recording");
}
}  // namespace

QString Form1::StartFolder(OpenCommand command) const {
    const QSettings settings;
    return LastFolder(settings, command);
}

void Form1::Remember(const RecentSelection& selection) {
    QSettings settings;
    RememberSelection(settings, selection);
    RefreshRecentMenu();
}

void Form1::BuildRecentMenu(QMenu* file) {
    recentMenu_ = file->addMenu(QStringLiteral("Open recent"));
    recentMenu_->setObjectName(QStringLiteral("MnuOpenRecent"));
    // A fixed set of entries, renamed as the list changes: an entry is never deleted while its
    // own trigger runs.
    for (int i = 0; i < kRecentSelectionCount; ++i) {
        QAction* action = recentMenu_->addAction(QString());
        action->setObjectName(QStringLiteral("MnuOpenRecent_%1").arg(i));
        connect(action, &QAction::triggered, this, [this, i] { OpenRecent(i); });
        recentActions_.push_back(action);
    }
    RefreshRecentMenu();
}

void Form1::RefreshRecentMenu() {
    QSettings settings;
    const std::vector<RecentSelection> recent = RecentSelections(settings);
    for (std::size_t i = 0; i < recentActions_.size(); ++i) {
        QAction* action = recentActions_[i];
        action->setVisible(i < recent.size());
        if (i >= recent.size()) continue;
        action->setText(RecentSelectionText(recent[i], static_cast<int>(i) + 1));
        action->setToolTip(recent[i].paths.join(QLatin1Char('\n')));
    }
    recentMenu_->setEnabled(openCommandsEnabled_ && !recent.empty());
}

void Form1::OpenRecent(int index) {
    QSettings settings;
    const std::vector<RecentSelection> recent = RecentSelections(settings);
    if (index < 0 || static_cast<std::size_t>(index) >= recent.size()) return;
    OpenSelection(recent[static_cast<std::size_t>(index)]);
}

void Form1::OpenSelection(const RecentSelection& selection) {
    if (state_.loading || liveRun() || selection.paths.isEmpty()) return;
    Remember(selection);
    switch (selection.command) {
        case OpenCommand::Kiss: OpenCaptureFiles(CaptureKind::Kiss, selection.paths); break;
        case OpenCommand::Satnogs: OpenCaptureFiles(CaptureKind::Satnogs, selection.paths); break;
        case OpenCommand::Continuum:
            for (const QString& path : selection.paths) ReadContinuumFile(path);
            break;
    }
}

void Form1::OpenDroppedFiles(const QStringList& paths) {
    if (state_.loading || liveRun()) return;
    RecentSelection kiss{OpenCommand::Kiss, {}}, satnogs{OpenCommand::Satnogs, {}}, continuum{OpenCommand::Continuum, {}};
    for (const QString& path : paths) {
        const InputFileKind kind = DetectInputFileKind(ToFsPath(path));
        if (kind == InputFileKind::KissCapture) kiss.paths.push_back(path);
        else if (kind == InputFileKind::SatnogsLog) satnogs.paths.push_back(path);
        else if (kind == InputFileKind::FieldStrength) continuum.paths.push_back(path);
        else dialogs_->message(this, ProgramTitle(), RefusalText(path, kind));
    }
    // In the order the command line reads them.
    for (const RecentSelection* selection : {&kiss, &satnogs, &continuum}) {
        if (exitRequested_) return;
        OpenSelection(*selection);
    }
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
    if (!state_.loading && !DroppedLocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event) {
    const QStringList paths = DroppedLocalFiles(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    // The load runs from the event loop, so that the program the files came from is not kept
    // waiting for the end of the drop.
    QTimer::singleShot(0, this, [this, paths] { OpenDroppedFiles(paths); });
}

}  // namespace tarvik
