// A span of the station archive loaded as an open command loads its files.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>

#include "archive/Archive.h"
#include "ui/ArchiveMenu.h"
#include "ui/Dialogs.h"
#include "ui/Form1.h"
#include "ui/ProgramTitle.h"
#include "ui/ProgressFeed.h"
#include "ui/RecordView.h"

namespace tarvik {

namespace {
// Thrown out of the archive reader's event pump when the program is to end in the middle of a load.
struct ArchiveLoadAborted {};

// "20261201T1030Z": a file-name part that every system takes.
QString CompactTime(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyyMMdd'T'HHmm'Z'"));
}
}  // namespace

QString Form1::ArchiveInputPath(const QString& workFolder, const ArchiveSpan& span) {
    QString name = QStringLiteral("archive");
    if (span.sinceMs) name += QStringLiteral("_") + CompactTime(*span.sinceMs);
    if (span.untilMs) name += QStringLiteral("_to_") + CompactTime(*span.untilMs);
    return QDir::toNativeSeparators(QDir(workFolder).filePath(name));
}

void Form1::LoadArchive(Archive& archive, const ArchiveSpan& span) {
    if (state_.loading || liveRun_) return;
    ResetForOpenCommand(CaptureKind::Kiss);
    state_.fileQueue.clear();
    archive_->SetLoadedSpan(span);
    // The exports and the snapshot are named after the span.
    state_.currentInputPath = ArchiveInputPath(state_.workFolder, span);
    state_.loading = true;
    loadingKind_ = CaptureKind::Kiss;
    SetOpenCommandsEnabled(false);

    LoadHooks hooks;
    hooks.letEventsRun = [this] {
        SyncPanes();
        QCoreApplication::processEvents();
        if (exitRequested_) throw ArchiveLoadAborted{};
    };
    QString status;
    hooks.status = [this, &status](const std::string& text) {
        status = FromNativeText(text);
        statusLine_->setText(status);
    };
    hooks.refreshAfterLoad = [this] {
        SyncPanes();
        recordView_->RefreshAfterLoad();
    };
    hooks.error = [this](const std::string& text) {
        dialogs_->message(this, ProgramTitle(), FromNativeText(text));
    };
    ShowWaitCursor();
    try {
        DecodeArchive(state_.decoder, archive, span, hooks);
        if (FoundNothing()) statusLine_->setText(QStringLiteral("no Tarvik frames in ") + status);
    } catch (const ArchiveLoadAborted&) {
    }
    FinishLoad();
}

}  // namespace tarvik
