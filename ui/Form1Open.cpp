// The capture open commands: reset, file dialog, file queue, and the readers run with the window
// kept live.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <utility>

#include "input/Readers.h"
#include "ui/archive/ArchiveMenu.h"
#include "ui/chart/ChartWidget.h"
#include "ui/ControlHints.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/Form1.h"
#include "ui/panels/HexdumpPanel.h"
#include "ui/live/LiveController.h"
#include "ui/LoadSession.h"
#include "ui/ProgramTitle.h"
#include "ui/ProgressFeed.h"
#include "ui/panels/RecordView.h"
#include "ui/panels/TelemetryPanel.h"

namespace tarvik {

QString Form1::DialogFilter(CaptureKind kind) {
    const QString first = kind == CaptureKind::Kiss ? QStringLiteral("Log Files (*.kss)") : QStringLiteral("Log Files (*.csv)");
    return first + QStringLiteral(";;Text Files (*.txt);;All Files (*)");
}

QStringList Form1::SortedFileQueue(QStringList paths) {
    std::stable_sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        const int folded = QString::compare(a, b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return paths;
}

void Form1::SetOpenCommandsEnabled(bool enabled) {
    openKissAction_->setEnabled(enabled);
    openSatnogsAction_->setEnabled(enabled);
    openContinuumAction_->setEnabled(enabled);
    if (live_) live_->SetConnectEnabled(enabled);
    clearContinuumAction_->setEnabled(enabled);
    archive_->SetOpenEnabled(enabled);
    openCommandsEnabled_ = enabled;
    RefreshRecentMenu();
}

void Form1::ResetForOpenCommand(CaptureKind kind) {
    telemetry_->ResetChannelCaptions();
    telemetry_->ClearValues();
    // Both labels would otherwise name the previous pass until the first record of this one.
    telemetry_->rxTimeLabel()->clear();
    hexdump_->recordLabel()->clear();
    ResetForOpen(state_.decoder, kind == CaptureKind::Kiss);
    // The panes no longer show the capture read before (a live capture names itself).
    loaded_.captures.clear();
    archive_->ForgetLoadedSpan();
    SyncPanes();
}

void Form1::OpenCaptureCommand(CaptureKind kind) {
    if (state_.loading || liveRun()) return;
    const QString caption = kind == CaptureKind::Kiss ? QStringLiteral("Open Kiss File") : QStringLiteral("Open CSV (Satnogs)");
    const OpenCommand command = kind == CaptureKind::Kiss ? OpenCommand::Kiss : OpenCommand::Satnogs;
    const QStringList chosen = dialogs_->getOpenFileNames(this, caption, StartFolder(command), DialogFilter(kind));
    if (!chosen.isEmpty()) Remember({command, SortedFileQueue(chosen)});
    OpenCaptureFiles(kind, chosen);
}

void Form1::OpenCaptureFiles(CaptureKind kind, const QStringList& paths) {
    // A cancelled dialog must not cost the user the pass on show.
    if (state_.loading || liveRun() || paths.isEmpty()) return;
    ResetForOpenCommand(kind);
    state_.fileQueue = SortedFileQueue(paths);
    ReadQueue(kind);
    if (!exitRequested_ && FoundNothing()) ReportNothingFound();
}

bool Form1::FoundNothing() const {
    const DecoderState& decoder = state_.decoder;
    return decoder.records.RecordCount() == 0 && decoder.beaconLog.empty() && decoder.imagePacketLog.empty();
}

void Form1::ReportNothingFound() {
    QStringList names;
    for (const QString& path : state_.fileQueue) names.push_back(QFileInfo(path).fileName());
    statusLine_->setText(QStringLiteral("no Tarvik frames in ") + names.join(QStringLiteral(", ")));
}

void Form1::ShowWaitCursor() {
    if (state_.waitCursor) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    state_.waitCursor = true;
    ShowEmptyPaneHints(true);
}

void Form1::ShowEmptyPaneHints(bool loading) {
    // While a load runs the panes are empty because they are being filled, not because nothing
    // was opened: no "open a capture" advice then.
    const QString reading = QStringLiteral("Reading...");
    const std::pair<const char*, const char*> charts[] = {{"MSChart1", kStartHintText}, {"MSChart3", kFieldStrengthHintText}};
    for (const auto& [name, hint] : charts)
        if (auto* chart = findChild<ChartWidget*>(QString::fromLatin1(name)))
            chart->setEmptyText(loading ? reading : QString::fromLatin1(hint));
}

// The end of every load, read whole, cancelled or cut by Exit.
void Form1::FinishLoad() {
    if (state_.waitCursor) {
        QApplication::restoreOverrideCursor();
        state_.waitCursor = false;
    }
    ShowEmptyPaneHints(false);
    state_.loading = false;
    SetOpenCommandsEnabled(true);
    if (exitRequested_) Exit();
}

void Form1::ShowLoadedFiles() { statusLine_->setText(LoadedFilesText(loaded_)); }

namespace {
// After a load that did not read everything, the status line says so: the panes alone would look
// like a whole pass.
void SayWhatWasNotRead(QLineEdit* statusLine, int failed, qsizetype files, const QStringList& warnings) {
    if (failed > 0)
        statusLine->setText(QStringLiteral("Not every file was read: %1 of %2 could not be read, the panes show the rest")
                                .arg(failed)
                                .arg(files));
    else if (!warnings.isEmpty())
        statusLine->setText(warnings.join(QStringLiteral("; ")));
}
}  // namespace

void Form1::ReadQueue(CaptureKind kind) {
    if (state_.fileQueue.isEmpty()) return;
    loaded_.captures.clear();
    const QStringList queue = state_.fileQueue;
    const int files = static_cast<int>(queue.size());
    int fileNumber = 0;
    LoadSession load(LoadWindow(kind));
    const LoadHooks hooks = load.Hooks([&](std::int64_t done, std::int64_t size) {
        statusLine_->setText(LoadProgressText(queue[fileNumber - 1], fileNumber, files, done, size));
    });
    const LoadEnd end = load.Run([&] {
        for (const QString& path : queue) {
            ++fileNumber;
            load.StartFile();
            state_.currentInputPath = path;
            loaded_.captures.push_back(path);
            statusLine_->setText(LoadProgressText(path, fileNumber, files, 0, 0));
            const std::string file = CorePathText(path);
            if (kind == CaptureKind::Kiss)
                DecodeKissFile(state_.decoder, file, hooks);
            else
                DecodeLogFile(state_.decoder, file, hooks);
            if (exitRequested_) break;
        }
    });
    if (end == LoadEnd::Whole) {
        ShowLoadedFiles();
        SayWhatWasNotRead(statusLine_, load.failed(), queue.size(), load.warnings());
        // Into the archive only what was read whole, and off this thread.
        if (load.failed() == 0) archive_->AddLoadedFiles(kind == CaptureKind::Satnogs, queue);
    } else if (end == LoadEnd::Cancelled) {
        statusLine_->setText(LoadCancelledText(state_.decoder.records.RecordCount(), queue[fileNumber - 1], fileNumber,
                                               files, load.percent()));
    }
}

void Form1::Exit() {
    if (state_.loading) {
        // The reader is below us on the stack: it unwinds at its next event pump.
        exitRequested_ = true;
        hide();
        return;
    }
    // The live run ends first: a frame that reached the capture must reach the archive too, and
    // under a flood frames would go on arriving while the archive finishes.
    Disconnect();
    // What was read goes into the archive before the window closes.
    if (archive_->FinishBeforeClosing([this] { Exit(); })) return;
    close();
    QCoreApplication::quit();
}

}  // namespace tarvik
