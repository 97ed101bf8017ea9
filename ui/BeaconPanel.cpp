/*
 * Shows the decoder's beacon log in a list view whose model fetches each line on demand through a
 * line index over the log. Sync rebinds the log, drops the index when the log's generation
 * changes, extends it with new text, and keeps the view pinned to the bottom if it already was
 * there.
 */
#include "ui/BeaconPanel.h"

#include <QListView>
#include <QScrollBar>

#include "ui/Layout.h"
#include "ui/LineStoreModel.h"
#include "ui/WindowState.h"

namespace tarvik {

BeaconPanel::BeaconPanel(QWidget* parent) : QWidget(parent), text3_(new StoreListView(this)) {
    setObjectName(QStringLiteral("BeaconPanel"));
    // Both callbacks read through log_, which Sync sets; line text comes as Latin-1 with carriage
    // returns stripped.
    model_ = new LineStoreModel([this] { return lines_.size(); },
                                [this](std::size_t line) {
                                    QString text = QString::fromLatin1(lines_.Line(*log_, line));
                                    return text.remove(QLatin1Char('\r'));
                                },
                                this);
    text3_->setObjectName(QStringLiteral("Text3"));
    text3_->setUniformItemSizes(true);
    text3_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    text3_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text3_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = text3_->palette();
    palette.setColor(QPalette::Base, QColor(240, 240, 240));
    palette.setColor(QPalette::Text, Qt::black);
    text3_->setPalette(palette);
    text3_->setModel(model_);
    PlaceOnTab(text3_, 120, 480, 10215, 3765);
}

void BeaconPanel::Sync(const WindowState& state) {
    log_ = &state.decoder.beaconLog;
    // A new generation means the log was replaced or emptied, so line offsets into the old text
    // must go.
    if (state.decoder.beaconLogGeneration != generation_) {
        lines_.Clear();
        generation_ = state.decoder.beaconLogGeneration;
    }
    lines_.Update(*log_);
    QScrollBar* bar = text3_->verticalScrollBar();
    // Sampled before the model grows, because new rows raise the scrollbar maximum.
    const bool followEnd = bar->value() == bar->maximum();
    model_->Sync(generation_);
    if (followEnd) text3_->scrollToBottom();
}

}  // namespace tarvik
