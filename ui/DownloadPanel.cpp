/*
 * Builds the "Data Download" tab: the packet-log list, the download list, the result line, two
 * counts and the reception-map text, and runs assembly of one download or all of them. Sync reads
 * the decoder in WindowState. List2 pulls its lines on demand through LineStoreModel from
 * imagePacketLog, and receptionFeed_ writes receptionMap into Text8. The download-number box,
 * progress bar, button and packet count belong to other parts of the window and arrive through
 * AttachSharedControls. text6_ and label7_ are null-checked at each use, and without dialogs_
 * assembly failures are not reported in a message.
 */
#include "ui/DownloadPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "downloads/Downloads.h"
#include "ui/Dialogs.h"
#include "ui/Layout.h"
#include "ui/LineStoreModel.h"
#include "ui/ProgressFeed.h"
#include "ui/WindowState.h"

namespace tarvik {

namespace {
// One helper for both the model-based StoreListView and QListWidget, named and given the fixed
// font alike.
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

DownloadPanel::DownloadPanel(WindowState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      list2_(MakeList<StoreListView>(this, "List2")),
      list5_(MakeList<QListWidget>(this, "List5")),
      label9_(new QLabel(this)),
      label4_(new QLabel(this)),
      label6_(new QLabel(this)),
      text8_(new QPlainTextEdit(this)),
      packetLogModel_(new LineStoreModel(
          [this] { return state_.decoder.imagePacketLog.size(); },
          [this](std::size_t line) { return QString::fromLatin1(state_.decoder.imagePacketLog.Line(line)); }, this)),
      receptionFeed_(text8_, &ReceptionMapText) {
    setObjectName(QStringLiteral("DownloadPanel"));
    list2_->setModel(packetLogModel_);
    PlaceOnTab(list2_, 120, 480, 9015, 1530);
    PlaceOnTab(list5_, 9240, 480, 1095, 1530);

    label9_->setObjectName(QStringLiteral("Label9"));
    QPalette blue = label9_->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label9_->setPalette(blue);
    PlaceOnTab(label9_, 120, 2040, 7215, 255);

    label4_->setObjectName(QStringLiteral("Label4"));
    label4_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    PlaceOnTab(label4_, 8040, 2040, 855, 375);
    label6_->setObjectName(QStringLiteral("Label6"));
    label6_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    PlaceOnTab(label6_, 9240, 2040, 735, 255);

    text8_->setObjectName(QStringLiteral("Text8"));
    text8_->setFont(BlockFont(9));
    text8_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text8_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text8_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With no horizontal scroll bar, map text is broken at any character rather than only at
    // spaces.
    text8_->setWordWrapMode(QTextOption::WrapAnywhere);
    QPalette grey = text8_->palette();
    grey.setColor(QPalette::Base, QColor(240, 240, 240));
    grey.setColor(QPalette::Text, QColor(128, 128, 128));
    text8_->setPalette(grey);
    PlaceOnTab(text8_, 120, 2400, 10215, 1845);

    // A double-click assembles the download named by the item's text.
    connect(list5_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { AssembleDownload(item->text()); });
}

void DownloadPanel::AttachSharedControls(QLineEdit* text6, QProgressBar* progressBar1, QPushButton* command2,
                                         QLabel* label7) {
    text6_ = text6;
    progressBar1_ = progressBar1;
    command2_ = command2;
    label7_ = label7;
    // The shared button assembles every download.
    connect(command2_, &QPushButton::clicked, this, &DownloadPanel::AssembleAllDownloads);
}

void DownloadPanel::Sync(const WindowState& state) {
    const DecoderState& decoder = state.decoder;
    // The generation number lets the model tell whether the log has changed since its last Sync.
    packetLogModel_->Sync(decoder.imagePacketLogGeneration);
    SyncDownloadList(state);
    label4_->setText(QString::number(decoder.packetStore.size()));
    label6_->setText(QString::number(decoder.downloadList.size()));
    // The map is never emptied; it only grows.
    receptionFeed_.Sync(decoder.receptionMap, 0);
}

void DownloadPanel::SyncDownloadList(const WindowState& state) {
    // The list only grows (new identifiers land anywhere in its order); it holds one entry per
    // download, so a rebuild on change is cheap. The selection is kept.
    const auto& ids = state.decoder.downloadList;
    // Because the list only grows, an equal size means nothing is new. Example: 3 shown and 4 in
    // the decoder gives a rebuild, and a selected "01203" is found again by its exact text.
    if (ids.size() == shownDownloads_) return;
    const QString selected = list5_->currentItem() ? list5_->currentItem()->text() : QString();
    QStringList items;
    items.reserve(static_cast<qsizetype>(ids.size()));
    for (const std::string& id : ids) items.push_back(QString::fromLatin1(id));
    list5_->clear();
    list5_->addItems(items);
    if (!selected.isEmpty()) {
        const auto found = list5_->findItems(selected, Qt::MatchExactly);
        if (!found.isEmpty()) list5_->setCurrentItem(found.first());
    }
    shownDownloads_ = ids.size();
}

void DownloadPanel::AssembleDownload(const QString& id) {
    // Cleared first so that the previous result is not on show while this assembly runs.
    label9_->setText(QString());
    DownloadResult result;
    {
        // The block ends the ProgressFeed's life as soon as assembly returns, before the results
        // are written to the labels.
        ProgressFeed progress(progressBar1_);
        // The identifier is passed on as Latin-1 bytes; each progress step is forwarded as value
        // and maximum.
        result = tarvik::AssembleDownload(state_.decoder, id.toLatin1().toStdString(), ToFsPath(state_.workFolder),
                                          [&progress](std::int64_t value, std::int64_t maximum) {
                                              progress.Report(value, maximum);
                                          });
    }
    // The number box and packet count show this download, as they do after "assemble all".
    if (text6_) text6_->setText(id);
    if (label7_) label7_->setText(QString::number(result.packets.size()));
    // A file that could not be written shows why instead of its size.
    label9_->setText(FromNativeText(result.resultLine));
}

void DownloadPanel::AssembleAllDownloads() {
    // With no stored packets there is nothing to assemble, and the labels keep what they show.
    if (state_.decoder.packetStore.empty()) return;
    AssembleAllResult all;
    {
        ProgressFeed progress(progressBar1_);
        // The progress maximum starts as the number of downloads in the list.
        progress.Show(static_cast<std::int64_t>(state_.decoder.downloadList.size()));
        all = tarvik::AssembleAllDownloads(state_.decoder, ToFsPath(state_.workFolder),
                                           [&progress](std::int64_t value, std::int64_t maximum) {
                                               progress.Report(value, maximum);
                                           });
    }
    // If no download was assembled, the labels keep their previous text.
    if (all.downloads.empty()) return;
    const DownloadResult& last = all.downloads.back();
    if (text6_) text6_->setText(QString::fromLatin1(last.id));
    if (label7_) label7_->setText(QString::number(last.packets.size()));
    label9_->setText(FromNativeText(last.resultLine));

    // Label9 shows only the last download; a failure before it must not go unseen.
    QStringList failures;
    for (const DownloadResult& result : all.downloads)
        if (!result.written) failures.push_back(FromNativeText(result.resultLine));
    if (!all.indexError.empty()) failures.push_back(FromNativeText(all.indexError));
    if (!failures.isEmpty() && dialogs_)
        dialogs_->message(this, QStringLiteral("Data Download"), failures.join(QLatin1Char('\n')));
}

}  // namespace tarvik
