#include "ui/HexdumpPanel.h"

#include <QLabel>
#include <QPlainTextEdit>

#include "ui/Layout.h"
#include "ui/WindowState.h"

namespace tarvik {

HexdumpPanel::HexdumpPanel(QWidget* parent)
    : QWidget(parent), label3_(new QLabel(this)), text7_(new QPlainTextEdit(this)), feed_(text7_) {
    setObjectName(QStringLiteral("HexdumpPanel"));
    label3_->setObjectName(QStringLiteral("Label3"));
    label3_->setFont(UiFont(8.25, true));
    PlaceOnTab(label3_, 120, 480, 6615, 255);

    text7_->setObjectName(QStringLiteral("Text7"));
    text7_->setFont(FixedFont(8.25));
    text7_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text7_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text7_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A little narrower than the design so that its vertical scroll bar stays inside the tab page.
    PlaceOnTab(text7_, 240, 840, 10095, 3375);
}

void HexdumpPanel::Sync(const WindowState& state) {
    feed_.Sync(state.decoder.hexDump, state.decoder.hexDumpGeneration);
}

}  // namespace tarvik
