/*
 * Builds the Data Download tab and keeps it in step with the decoder. Sync reads the window state
 * and refreshes each part from it in turn: the packet log through a line-store model handed a
 * generation number, then the download list (only new identifiers are inserted), the counts, the
 * reception map feed and the missing-packet view. AssembleDownload and AssembleAllDownloads call
 * the downloads module and feed its progress callback to the lent progress bar. They write their
 * results to this tab's result label and to the controls lent by AttachSharedControls, and skip
 * any of those that is still null.
 */
#include "ui/panels/DownloadPanel.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>

#include "downloads/Downloads.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/panels/EndFollower.h"
#include "ui/Layout.h"
#include "ui/panels/LineStoreModel.h"
#include "ui/panels/MissingListView.h"
#include "ui/ProgressFeed.h"
#include "ui/WindowState.h"

namespace tarvik {

namespace {
// Both lists are set up the same way; List is StoreListView for the packet log and QListWidget for
// the download list.
template <typename List>
List* MakeList(QWidget* parent, const char* name) {
    auto* list = new List(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setFont(FixedFont(8.25));
    // Hundreds of thousands of packet lines: uniform sizes keep adding and scrolling cheap.
    list->setUniformItemSizes(true);
    return list;
}
}  // namespace

// The packet log model reads the decoder's image packet log through the two lambdas only when the
// view asks, converting each line from Latin-1 at that point, so the state_ reference must outlive
// the panel.
DownloadPanel::DownloadPanel(WindowState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      packetLog_(MakeList<StoreListView>(this, "List2")),
      downloadList_(MakeList<QListWidget>(this, "List5")),
      assembleAllButton_(new QPushButton(QStringLiteral("auto"), this)),
      assemblyResult_(new QLabel(this)),
      storedPacketCount_(new QLabel(this)),
      downloadCount_(new QLabel(this)),
      receptionMap_(new QPlainTextEdit(this)),
      packetLogModel_(new LineStoreModel(
          [this] { return state_.decoder.imagePacketLog.size(); },
          [this](std::size_t line) { return QString::fromLatin1(state_.decoder.imagePacketLog.Line(line)); }, this)),
      receptionFeed_(receptionMap_) {
    setObjectName(QStringLiteral("DownloadPanel"));
    packetLog_->setModel(packetLogModel_);
    // Each follower is parented to its view and is deleted with it.
    new EndFollower(packetLog_);
    new EndFollower(downloadList_);
    PlaceOnTab(packetLog_, 120, 480, 9015, 1530);
    PlaceOnTab(downloadList_, 9240, 480, 1095, 1110);
    assembleAllButton_->setObjectName(QStringLiteral("Command2"));
    assembleAllButton_->setToolTip(QStringLiteral("Assemble every download of the list"));
    PlaceOnTab(assembleAllButton_, 9240, 1650, 1095, 330);

    assemblyResult_->setObjectName(QStringLiteral("Label9"));
    QPalette blue = assemblyResult_->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    assemblyResult_->setPalette(blue);
    PlaceOnTab(assemblyResult_, 120, 2040, 7815, 255);

    storedPacketCount_->setObjectName(QStringLiteral("Label4"));
    storedPacketCount_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    PlaceOnTab(storedPacketCount_, 8040, 2040, 855, 375);
    downloadCount_->setObjectName(QStringLiteral("Label6"));
    downloadCount_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    PlaceOnTab(downloadCount_, 9240, 2040, 735, 255);

    receptionMap_->setObjectName(QStringLiteral("Text8"));
    receptionMap_->setFont(BlockFont(9));
    receptionMap_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    receptionMap_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    receptionMap_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    receptionMap_->setWordWrapMode(QTextOption::WrapAnywhere);
    QPalette grey = receptionMap_->palette();
    grey.setColor(QPalette::Base, QColor(240, 240, 240));
    grey.setColor(QPalette::Text, QColor(128, 128, 128));
    receptionMap_->setPalette(grey);
    // The missing packets of the selected download take the bottom line.
    PlaceOnTab(receptionMap_, 120, 2400, 10215, 1500);
    // The cell count depends on the pane's width, frame and block font, so it is taken only after
    // the pane has been placed and given its font.
    receptionFeed_.SetCellsPerRow(MapCellsPerRow(receptionMap_));

    missingList_ = new MissingListView(this, downloadList_, state_);

    connect(assembleAllButton_, &QPushButton::clicked, this, &DownloadPanel::AssembleAllDownloads);
    connect(downloadList_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { AssembleDownload(item->text()); });
}

void DownloadPanel::AttachSharedControls(QLineEdit* downloadIdBox, QProgressBar* progressBar,
                                         QLabel* assembledPacketCount) {
    downloadIdBox_ = downloadIdBox;
    progressBar_ = progressBar;
    assembledPacketCount_ = assembledPacketCount;
}

// Counts the full-block characters that fit in the text area: the pane width less both frames, the
// always-on scroll bar, both document margins and one pixel, divided by one block's advance.
// Example: width 680, frame 1, bar 17, margin 4 and advance 12 give 652 / 12 = 54 cells; the
// result is never below 1.
int DownloadPanel::MapCellsPerRow(const QPlainTextEdit* pane) {
    const int text = pane->width() - 2 * pane->frameWidth() - pane->verticalScrollBar()->sizeHint().width() -
                     2 * static_cast<int>(pane->document()->documentMargin()) - 1;
    return std::max(1, text / QFontMetrics(pane->font()).horizontalAdvance(QChar(0x2588)));
}

void DownloadPanel::Sync(const WindowState& state) {
    const DecoderState& decoder = state.decoder;
    // The model is handed the log's generation number, and the list, counts, map and missing list
    // then follow from the same state.
    packetLogModel_->Sync(decoder.imagePacketLogGeneration);
    SyncDownloadList(state);
    storedPacketCount_->setText(QString::number(decoder.packetStore.size()));
    downloadCount_->setText(QString::number(decoder.downloadList.size()));
    // The map is never emptied; it only grows.
    receptionFeed_.Sync(decoder.receptionMap);
    missingList_->Sync();
}

void DownloadPanel::SyncDownloadList(const WindowState& state) {
    // The list only grows, new identifiers landing anywhere in its order: they are inserted where
    // they belong, so the selection and the place the user scrolled to stay.
    const auto& ids = state.decoder.downloadList;
    // Equal sizes mean nothing new, because the list only grows, so most calls return here without
    // walking the list.
    if (ids.size() == shownDownloads_) return;
    int row = 0;
    for (const std::string& id : ids) {
        const QString text = QString::fromLatin1(id);
        // Walks the ids and the shown rows together: where a row differs from the id at its place,
        // that id is new and is inserted before the row. Example: shown A, C with ids A, B, C
        // inserts B at row 1, and C then matches row 2.
        if (row >= downloadList_->count() || downloadList_->item(row)->text() != text) downloadList_->insertItem(row, text);
        ++row;
    }
    // A list that no longer matches (never expected) is shown anew.
    if (downloadList_->count() != static_cast<int>(ids.size())) {
        downloadList_->clear();
        for (const std::string& id : ids) downloadList_->addItem(QString::fromLatin1(id));
    }
    shownDownloads_ = ids.size();
}

void DownloadPanel::AssembleDownload(const QString& id) {
    // Clears the label first, so the last result does not stand while this assembly runs.
    ShowResult(QString());
    DownloadResult result;
    {
        // The feed is destroyed when this block ends, before any result is shown.
        ProgressFeed progress(progressBar_);
        result = tarvik::AssembleDownload(state_.decoder, id.toLatin1().toStdString(), ToFsPath(state_.workFolder),
                                          [&progress](std::int64_t value, std::int64_t maximum) {
                                              progress.Report(value, maximum);
                                          });
    }
    // The assembled id goes into the Images tab's box and is selected in the list, so a call that
    // did not come from a double-click still marks its download; an id missing from the list
    // leaves the selection as it was.
    if (downloadIdBox_) downloadIdBox_->setText(id);
    if (const auto found = downloadList_->findItems(id, Qt::MatchExactly); !found.isEmpty())
        downloadList_->setCurrentItem(found.first());
    if (assembledPacketCount_) assembledPacketCount_->setText(QString::number(result.packets.size()));
    // A file that could not be written shows why instead of its size.
    ShowResult(FromNativeText(result.resultLine));
}

void DownloadPanel::ShowResult(const QString& line) {
    // A long path or the reason of a failed write runs past the label's end: the tip shows it all.
    assemblyResult_->setText(line);
    assemblyResult_->setToolTip(line);
}

void DownloadPanel::AssembleAllDownloads() {
    // With an empty packet store nothing is assembled, and only the status line hears why.
    if (state_.decoder.packetStore.empty()) {
        emit assembledAll(QStringLiteral("No download packets to assemble: open a capture of a pass with a download first"));
        return;
    }
    AssembleAllResult all;
    {
        ProgressFeed progress(progressBar_);
        progress.Show(static_cast<std::int64_t>(state_.decoder.downloadList.size()));
        all = tarvik::AssembleAllDownloads(state_.decoder, ToFsPath(state_.workFolder),
                                           [&progress](std::int64_t value, std::int64_t maximum) {
                                               progress.Report(value, maximum);
                                           });
    }
    // No result came back: nothing is shown and no summary is emitted.
    if (all.downloads.empty()) return;
    const DownloadResult& last = all.downloads.back();
    if (downloadIdBox_) downloadIdBox_->setText(QString::fromLatin1(last.id));
    if (assembledPacketCount_) assembledPacketCount_->setText(QString::number(last.packets.size()));
    ShowResult(FromNativeText(last.resultLine));

    // Label9 shows only the last download; a failure before it must not go unseen.
    QStringList failures;
    for (const DownloadResult& result : all.downloads)
        if (!result.written) failures.push_back(FromNativeText(result.resultLine));
    // A failure of the files.txt index is listed after the failures of the single downloads.
    if (!all.indexError.empty()) failures.push_back(FromNativeText(all.indexError));
    // Example: five downloads with one failed write give "4 of 5 downloads assembled into …", and
    // a message box lists that one failure.
    const auto written = std::count_if(all.downloads.begin(), all.downloads.end(), [](const DownloadResult& r) { return r.written; });
    const auto folder = QDir::toNativeSeparators(FromFsPath(all.downloads.back().file.parent_path()));
    emit assembledAll(QStringLiteral("%1 of %2 downloads assembled into %3; files.txt lists them")
                          .arg(written).arg(all.downloads.size()).arg(folder));
    // The message box opens only if SetDialogs was called; without it, failures reach only Label9
    // and the summary.
    if (!failures.isEmpty() && dialogs_)
        dialogs_->message(this, QStringLiteral("Data Download"), failures.join(QLatin1Char('\n')));
}

}  // namespace tarvik
