/*
 * Keeps the Data Download tab's missing-packet line and the download list's completion marks in
 * step with the packet store. Sync is the entry point after the stores grow. It re-marks a rebuilt
 * list, then recomputes the missing list at most once per kRefreshMs through a single-shot timer
 * whose timeout calls Sync again, and it puts the work off while a load runs. Refresh records the
 * store size it worked from, so later calls skip the pass until the store grows; ShowSelected and
 * the copy button reuse the result.
 */
#include "ui/panels/MissingListView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

#include "ui/Layout.h"
#include "ui/WindowState.h"

namespace tarvik {

namespace {
const QColor kCompleteColour(0, 128, 0);

// Binary search by ground index, which needs the missing list's downloads sorted by groundIndex;
// null when no entry has that index.
const DownloadCoverage* Find(const MissingList& list, int groundIndex) {
    const auto at = std::lower_bound(list.downloads.begin(), list.downloads.end(), groundIndex,
                                     [](const DownloadCoverage& d, int ground) { return d.groundIndex < ground; });
    return at != list.downloads.end() && at->groundIndex == groundIndex ? &*at : nullptr;
}

// A null item, or text that does not parse as an integer, gives -1.
int GroundIndexOf(const QListWidgetItem* item) {
    bool ok = false;
    const int ground = item ? item->text().toInt(&ok) : 0;
    return ok ? ground : -1;
}
}  // namespace

MissingListView::MissingListView(QWidget* tab, QListWidget* downloadList, const WindowState& state)
    : QObject(tab), state_(state), list_(downloadList), line_(new QLineEdit(tab)), copy_(new QPushButton(tab)) {
    line_->setObjectName(QStringLiteral("MissingLine"));
    line_->setReadOnly(true);
    line_->setFont(FixedFont(8.25));
    line_->setPlaceholderText(QStringLiteral("Select a download to see the packets it still misses"));
    PlaceOnTab(line_, 120, 3960, 8535, 285);
    copy_->setObjectName(QStringLiteral("CopyMissingList"));
    copy_->setText(QStringLiteral("Copy missing list"));
    copy_->setToolTip(QStringLiteral("Every download's missing packets, one line each, as tarvik-decode --missing writes them"));
    PlaceOnTab(copy_, 8760, 3945, 1575, 315);
    refresh_.setSingleShot(true);
    connect(&refresh_, &QTimer::timeout, this, &MissingListView::Sync);
    connect(list_, &QListWidget::currentItemChanged, this, &MissingListView::ShowSelected);
    connect(copy_, &QPushButton::clicked, this, &MissingListView::CopyToClipboard);
}

void MissingListView::Sync() {
    // The list is rebuilt whenever a download is added: its marks go with it.
    if (list_->count() != markedItems_) MarkComplete();
    // Nothing to do when the store has not grown since the last Refresh, or while the timer runs:
    // its timeout calls Sync again and catches up then.
    if (state_.decoder.packetStore.size() == packetsSeen_ || refresh_.isActive()) return;
    // Working it out costs a pass over every packet: never in the middle of a load.
    if (state_.loading) {
        refresh_.start(kRefreshMs);
        return;
    }
    Refresh();
    refresh_.start(kRefreshMs);  // a live run's next packets wait for it
}

void MissingListView::Refresh() {
    missing_ = ComputeMissingList(state_.decoder.packetStore);
    packetsSeen_ = state_.decoder.packetStore.size();
    MarkComplete();
    ShowSelected();
}

QStringList MissingListView::Lines() const {
    QStringList lines;
    for (const std::string& line : MissingListLines(missing_)) lines.push_back(QString::fromLatin1(line));
    return lines;
}

void MissingListView::CopyToClipboard() {
    // Copying recomputes first, even during a load, so the clipboard matches the store as it is
    // now.
    if (state_.decoder.packetStore.size() != packetsSeen_) Refresh();
    QString text = Lines().join(QLatin1Char('\n'));
    // A newline ends the last line too; an empty list copies an empty string.
    if (!text.isEmpty()) text += QLatin1Char('\n');
    QGuiApplication::clipboard()->setText(text);
}

void MissingListView::ShowSelected() {
    // During a load the cached list is shown as it is, possibly behind the store, rather than
    // paying for a pass.
    if (!state_.loading && state_.decoder.packetStore.size() != packetsSeen_) {
        Refresh();  // shows the selection itself
        return;
    }
    const DownloadCoverage* download = Find(missing_, GroundIndexOf(list_->currentItem()));
    const QString text = download ? QString::fromLatin1(CoverageLine(*download)) : QString();
    line_->setText(text);
    line_->setToolTip(text);
    line_->setCursorPosition(0);
}

void MissingListView::MarkComplete() {
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        const DownloadCoverage* download = Find(missing_, GroundIndexOf(item));
        const bool complete = download && download->Complete();
        // Every item is rewritten, not only complete ones, so an item that no longer matches a
        // complete download loses its colour and tooltip.
        item->setData(Qt::UserRole, complete);
        item->setForeground(complete ? QBrush(kCompleteColour) : QBrush());
        item->setToolTip(download ? QString::fromLatin1(CoverageLine(*download)) : QString());
    }
    markedItems_ = list_->count();
}

}  // namespace tarvik
