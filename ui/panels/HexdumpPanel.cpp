#include "ui/panels/HexdumpPanel.h"

#include <QLabel>
#include <QListView>

#include "ui/panels/EndFollower.h"
#include "ui/Layout.h"
#include "ui/panels/LineStoreModel.h"
#include "ui/WindowState.h"

namespace tarvik {

HexdumpPanel::HexdumpPanel(QWidget* parent)
    : QWidget(parent), recordLabel_(new QLabel(this)), hexDump_(new StoreListView(this)) {
    setObjectName(QStringLiteral("HexdumpPanel"));
    recordLabel_->setObjectName(QStringLiteral("Label3"));
    recordLabel_->setFont(UiFont(8.25, true));
    PlaceOnTab(recordLabel_, 120, 480, 6615, 255);

    model_ = new LineStoreModel([this] { return dump_ ? dump_->LineCount() : 0; },
                                [this](std::size_t line) { return QString::fromLatin1(dump_->Line(line)); }, this);
    hexDump_->setObjectName(QStringLiteral("Text7"));
    hexDump_->setFont(FixedFont(8.25));
    // Every line has the same height, so the view places a season of lines without asking for them.
    hexDump_->setUniformItemSizes(true);
    hexDump_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    hexDump_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    hexDump_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    hexDump_->setModel(model_);
    new EndFollower(hexDump_);
    // A little narrower than the design so that its vertical scroll bar stays inside the tab page.
    PlaceOnTab(hexDump_, 240, 840, 10095, 3375);
}

void HexdumpPanel::Sync(const WindowState& state) {
    dump_ = &state.decoder.hexDump;
    model_->Sync(state.decoder.hexDumpGeneration);
}

}  // namespace tarvik
