#include "ui/HexdumpPanel.h"

#include <QLabel>
#include <QPlainTextEdit>

#include "ui/Layout.h"
#include "ui/WindowState.h"

namespace tarvik {

HexdumpPanel::HexdumpPanel(QWidget* parent)
    : QWidget(parent), recordLabel_(new QLabel(this)), hexDump_(new QPlainTextEdit(this)), feed_(hexDump_) {
    setObjectName(QStringLiteral("HexdumpPanel"));
    recordLabel_->setObjectName(QStringLiteral("Label3"));
    recordLabel_->setFont(UiFont(8.25, true));
    PlaceOnTab(recordLabel_, 120, 480, 6615, 255);

    hexDump_->setObjectName(QStringLiteral("Text7"));
    hexDump_->setFont(FixedFont(8.25));
    hexDump_->setLineWrapMode(QPlainTextEdit::NoWrap);
    hexDump_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    hexDump_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A little narrower than the design so that its vertical scroll bar stays inside the tab page.
    PlaceOnTab(hexDump_, 240, 840, 10095, 3375);
}

void HexdumpPanel::Sync(const WindowState& state) {
    feed_.Sync(state.decoder.hexDump, state.decoder.hexDumpGeneration);
}

}  // namespace tarvik
