#include "ui/BeaconPanel.h"

#include <QPlainTextEdit>

#include "ui/Layout.h"
#include "ui/WindowState.h"

namespace tarvik {

BeaconPanel::BeaconPanel(QWidget* parent)
    : QWidget(parent), beaconLog_(new QPlainTextEdit(this)), feed_(beaconLog_) {
    setObjectName(QStringLiteral("BeaconPanel"));
    beaconLog_->setObjectName(QStringLiteral("Text3"));
    beaconLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
    beaconLog_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    beaconLog_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = beaconLog_->palette();
    palette.setColor(QPalette::Base, QColor(240, 240, 240));
    palette.setColor(QPalette::Text, Qt::black);
    beaconLog_->setPalette(palette);
    PlaceOnTab(beaconLog_, 120, 480, 10215, 3765);
}

void BeaconPanel::Sync(const WindowState& state) {
    feed_.Sync(state.decoder.beaconLog, state.decoder.beaconLogGeneration);
}

}  // namespace tarvik
