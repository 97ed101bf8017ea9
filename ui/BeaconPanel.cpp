#include "ui/BeaconPanel.h"

#include <QPlainTextEdit>

#include "ui/Layout.h"
#include "ui/WindowState.h"

namespace tarvik {

BeaconPanel::BeaconPanel(QWidget* parent)
    : QWidget(parent), text3_(new QPlainTextEdit(this)), feed_(text3_) {
    setObjectName(QStringLiteral("BeaconPanel"));
    text3_->setObjectName(QStringLiteral("Text3"));
    text3_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text3_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text3_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = text3_->palette();
    palette.setColor(QPalette::Base, QColor(240, 240, 240));
    palette.setColor(QPalette::Text, Qt::black);
    text3_->setPalette(palette);
    PlaceOnTab(text3_, 120, 480, 10215, 3765);
}

void BeaconPanel::Sync(const WindowState& state) {
    feed_.Sync(state.decoder.beaconLog, state.decoder.beaconLogGeneration);
}

}  // namespace tarvik
