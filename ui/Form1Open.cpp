// The capture open commands: reset, file dialog, file queue, and the readers run with the window
// kept live.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>

#include <algorithm>

#include "input/Readers.h"
#include "ui/Dialogs.h"
#include "ui/Form1.h"
#include "ui/RecordView.h"
#include "ui/TelemetryPanel.h"

namespace tarvik {

namespace {
// Thrown out of the readers' event pump when the program is to end in the middle of a load.
struct LoadAborted {};

const char* const kProgramTitle = "Tarvik Telemetry Decoder";
}  // namespace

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
}

void Form1::ResetForOpenCommand(CaptureKind kind) {
    telemetry_->ResetChannelCaptions();
    telemetry_->ClearValues();
    ResetForOpen(state_.decoder, kind == CaptureKind::Kiss);
    SyncPanes();
}

void Form1::OpenCaptureCommand(CaptureKind kind) {
    if (state_.loading) return;
    ResetForOpenCommand(kind);
    const QString caption = kind == CaptureKind::Kiss ? QStringLiteral("Open Kiss File") : QStringLiteral("Open CSV (Satnogs)");
    const OpenCommand command = kind == CaptureKind::Kiss ? OpenCommand::Kiss : OpenCommand::Satnogs;
    const QStringList chosen = dialogs_->getOpenFileNames(this, caption, StartFolder(command), DialogFilter(kind));
    // A cancelled dialog keeps the last selection, which is then read again.
    if (!chosen.isEmpty()) {
        state_.fileQueue = SortedFileQueue(chosen);
        Remember({command, state_.fileQueue});
    }
    ReadQueue(kind);
}

void Form1::OpenCaptureFiles(CaptureKind kind, const QStringList& paths) {
    if (state_.loading) return;
    ResetForOpenCommand(kind);
    if (!paths.isEmpty()) state_.fileQueue = SortedFileQueue(paths);
    ReadQueue(kind);
}

void Form1::ShowWaitCursor() {
    if (state_.waitCursor) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    state_.waitCursor = true;
}

void Form1::PumpEvents() {
    SyncPanes();
    QCoreApplication::processEvents();
    if (exitRequested_) throw LoadAborted{};
}

void Form1::ReadQueue(CaptureKind kind) {
    if (state_.fileQueue.isEmpty()) return;
    state_.loading = true;
    loadingKind_ = kind;
    SetOpenCommandsEnabled(false);

    LoadHooks hooks;
    hooks.letEventsRun = [this] { PumpEvents(); };
    hooks.status = [this](const std::string& path) {
        statusLine_->setText(QFile::decodeName(QByteArray::fromStdString(path)));
    };
    hooks.refreshAfterLoad = [this] {
        SyncPanes();
        recordView_->RefreshAfterLoad();
    };
    hooks.error = [this](const std::string& text) {
        dialogs_->message(this, QString::fromLatin1(kProgramTitle), QString::fromLocal8Bit(text));
    };

    const QStringList queue = state_.fileQueue;
    try {
        for (const QString& path : queue) {
            state_.currentInputPath = path;
            ShowWaitCursor();
            const std::string file = QFile::encodeName(path).toStdString();
            if (kind == CaptureKind::Kiss)
                DecodeKissFile(state_.decoder, file, hooks);
            else
                DecodeLogFile(state_.decoder, file, hooks);
            if (exitRequested_) break;
        }
    } catch (const LoadAborted&) {
    }

    if (state_.waitCursor) {
        QApplication::restoreOverrideCursor();
        state_.waitCursor = false;
    }
    state_.loading = false;
    SetOpenCommandsEnabled(true);
    if (exitRequested_) {
        close();
        QCoreApplication::quit();
    }
}

void Form1::Exit() {
    if (state_.loading) {
        // The reader is below us on the stack: it unwinds at its next event pump.
        exitRequested_ = true;
        hide();
        return;
    }
    close();
    QCoreApplication::quit();
}

}  // namespace tarvik
