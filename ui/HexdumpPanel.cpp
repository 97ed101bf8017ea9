#include "ui/HexdumpPanel.h"

#include <QLabel>
#include <QListView>
#include <QScrollBar>

#include "ui/Layout.h"
#include "ui/LineStoreModel.h"
#include "ui/WindowState.h"

namespace tarvik {

HexdumpPanel::HexdumpPanel(QWidget* parent)
    : QWidget(parent), label3_(new QLabel(this)), text7_(new StoreListView(this)) {
    setObjectName(QStringLiteral("HexdumpPanel"));
    label3_->setObjectName(QStringLiteral("Label3"));
    label3_->setFont(UiFont(8.25, true));
    PlaceOnTab(label3_, 120, 480, 6615, 255);

    model_ = new LineStoreModel([this] { return dump_ ? dump_->LineCount() : 0; },
                                [this](std::size_t line) { return QString::fromLatin1(dump_->Line(line)); }, this);
    text7_->setObjectName(QStringLiteral("Text7"));
    text7_->setFont(FixedFont(8.25));
    // Every line has the same height, so the view places a season of lines without asking for them.
    text7_->setUniformItemSizes(true);
    text7_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    text7_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text7_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text7_->setModel(model_);
    // A little narrower than the design so that its vertical scroll bar stays inside the tab page.
    PlaceOnTab(text7_, 240, 840, 10095, 3375);
}

void HexdumpPanel::Sync(const WindowState& state) {
    dump_ = &state.decoder.hexDump;
    QScrollBar* bar = text7_->verticalScrollBar();
    const bool followEnd = bar->value() == bar->maximum();
    model_->Sync(state.decoder.hexDumpGeneration);
    if (followEnd) text7_->scrollToBottom();
}

}  // namespace tarvik
