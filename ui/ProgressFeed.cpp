/*
 * Feeds a QProgressBar from 64-bit reports. Report fits the maximum into the bar's int range by a
 * power-of-two divisor, skips small forward moves, and repaints at most every 40 ms. The
 * destructor hides the bar only if a report came.
 */
#include "ui/ProgressFeed.h"

#include "export/FilePlatform.h"

#include <QFile>
#include <QProgressBar>

#include <algorithm>
#include <climits>

namespace tarvik {

namespace {
constexpr qint64 kRepaintMs = 40;
constexpr std::int64_t kVisibleSteps = 500;
}  // namespace


ProgressFeed::ProgressFeed(QProgressBar* bar) : bar_(bar) {}

ProgressFeed::~ProgressFeed() {
    if (bar_ && maximum_ >= 0) bar_->hide();
}

void ProgressFeed::Show(std::int64_t maximum) { Report(0, maximum); }

void ProgressFeed::Report(std::int64_t value, std::int64_t maximum) {
    if (!bar_) return;
    const bool first = maximum_ < 0;
    if (maximum != maximum_) {
        maximum_ = maximum;
        scale_ = 1;
        while (maximum / scale_ > INT_MAX) scale_ *= 2;
        // A maximum of 1000 gives a step of 2; any maximum below 1000 gives a step of 1.
        step_ = std::max<std::int64_t>(1, maximum / kVisibleSteps);
        bar_->setRange(0, static_cast<int>(maximum / scale_));
        shownValue_ = -1;
    }
    if (first) {
        bar_->show();
        sinceRepaint_.start();
    }
    // A value going back (the next download starts again from 0) is always shown.
    if (shownValue_ >= 0 && value >= shownValue_ && value - shownValue_ < step_ && value != maximum) return;
    shownValue_ = value;
    bar_->setValue(static_cast<int>(std::min(value, maximum) / scale_));
    // The bar is repainted directly because the commands do not let events run; the first report
    // repaints at once.
    if (first || sinceRepaint_.elapsed() >= kRepaintMs) {
        bar_->repaint();
        sinceRepaint_.restart();
    }
}

}  // namespace tarvik
