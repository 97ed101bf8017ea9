#include "ui/panels/EndFollower.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace tarvik {

EndFollower::EndFollower(QAbstractScrollArea* view) : QObject(view) {
    QScrollBar* bar = view->verticalScrollBar();
    // The value moves when the user scrolls (or the range shrinks below it); growth moves only the
    // range. So the last value tells where the user wants to be.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { following_ = value >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (following_) bar->setValue(maximum);
    });
}

}  // namespace tarvik
