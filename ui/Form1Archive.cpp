// A span of the station archive loaded as an open command loads its files.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include "archive/Archive.h"
#include "archive/ArchiveDecode.h"
#include "ui/archive/ArchiveMenu.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/Form1.h"
#include "ui/ProgramTitle.h"
#include "ui/LoadSession.h"
#include "ui/ProgressFeed.h"
#include "ui/StatusTexts.h"
#include "ui/panels/RecordView.h"

namespace tarvik {

namespace {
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
    if (state_.loading || liveRun()) return;
    ResetForOpenCommand(CaptureKind::Kiss);
    state_.fileQueue.clear();
    archive_->SetLoadedSpan(span);
    // The exports and the snapshot are named after the span.
    state_.currentInputPath = ArchiveInputPath(state_.workFolder, span);
    const QString archiveName = QFileInfo(FromNativeText(archive.path)).fileName();
    LoadSession load(LoadWindow(CaptureKind::Kiss));
    QString spanText;
    LoadHooks hooks = load.Hooks([&](std::int64_t, std::int64_t) {
        statusLine_->setText(spanText + QStringLiteral(": %1%").arg(load.percent()));
    });
    hooks.status = [this, &spanText](const std::string& text) {
        spanText = FromNativeText(text);
        statusLine_->setText(spanText);
    };
    const LoadEnd end = load.Run([&] { DecodeArchive(state_.decoder, archive, span, hooks); });
    if (end == LoadEnd::Whole) {
        statusLine_->setText(FoundNothing() ? QStringLiteral("no Tarvik frames in ") + spanText : spanText);
    } else if (end == LoadEnd::Cancelled) {
        // The panes hold part of the span: neither a fetch's reload nor forwarding may take it whole.
        archive_->ForgetLoadedSpan();
        statusLine_->setText(LoadCancelledText(state_.decoder.records.RecordCount(), archiveName, 1, 1, load.percent()));
    }
}

}  // namespace tarvik
