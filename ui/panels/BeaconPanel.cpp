/*
 * Shows the decoder's beacon log in a list view whose model reads its row count and row texts from
 * a line index over that log. Sync points the panel at the window state's log, rebuilds the index
 * when the log's generation has changed, extends it otherwise, and then passes the generation on
 * to the model.
 */
#include "ui/panels/BeaconPanel.h"

#include <QListView>

#include "ui/panels/EndFollower.h"
#include "ui/Layout.h"
#include "ui/panels/LineStoreModel.h"
#include "ui/WindowState.h"

namespace tarvik {

BeaconPanel::BeaconPanel(QWidget* parent) : QWidget(parent), beaconLog_(new StoreListView(this)) {
    setObjectName(QStringLiteral("BeaconPanel"));
    model_ = new LineStoreModel([this] { return lines_.size(); },
                                [this](std::size_t line) {
                                    // This reads through log_, which Sync sets, and drops carriage
                                    // returns so that lines ending in CR LF show no stray
                                    // character.
                                    QString text = QString::fromLatin1(lines_.Line(*log_, line));
                                    return text.remove(QLatin1Char('\r'));
                                },
                                this);
    beaconLog_->setObjectName(QStringLiteral("Text3"));
    beaconLog_->setUniformItemSizes(true);
    beaconLog_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    beaconLog_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    beaconLog_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = beaconLog_->palette();
    palette.setColor(QPalette::Base, QColor(240, 240, 240));
    palette.setColor(QPalette::Text, Qt::black);
    beaconLog_->setPalette(palette);
    beaconLog_->setModel(model_);
    new EndFollower(beaconLog_);
    PlaceOnTab(beaconLog_, 120, 480, 10215, 3765);
}

void BeaconPanel::Sync(const WindowState& state) {
    log_ = &state.decoder.beaconLog;
    // A changed generation clears the index, so it is rebuilt from the start rather than extended
    // onto lines from the earlier log.
    if (state.decoder.beaconLogGeneration != generation_) {
        lines_.Clear();
        generation_ = state.decoder.beaconLogGeneration;
    }
    lines_.Update(*log_);
    model_->Sync(generation_);
}

}  // namespace tarvik
