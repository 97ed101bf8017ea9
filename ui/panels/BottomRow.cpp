/*
 * Fits the record counter into the bottom row: the counter grows leftward from its built right
 * edge until its text fits, and the status line is cut short so that the built gap stays before
 * the counter.
 */
#include "ui/panels/BottomRow.h"

#include <QLineEdit>
#include <QStyle>

#include <algorithm>

namespace tarvik {

void FitCounterBesideStatusLine(QLineEdit* counter, const QRect& builtCounter, QLineEdit* statusLine,
                                const QRect& builtStatusLine) {
    const QMargins margins = counter->textMargins() + counter->contentsMargins();
    // The text, the edit's margins and frame, and a digit's room so that a typed number fits too.
    const int needed = counter->fontMetrics().horizontalAdvance(counter->text() + QLatin1Char('0')) + margins.left() +
                       margins.right() + 2 * counter->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4;
    const int width = std::max(builtCounter.width(), needed);
    const int right = builtCounter.x() + builtCounter.width();
    counter->setGeometry(right - width, builtCounter.y(), width, builtCounter.height());
    const int builtGap = builtCounter.x() - (builtStatusLine.x() + builtStatusLine.width());
    // Example: a counter built at x=600 with width 100, and a status line from 10 to 580 (gap 20),
    // with 140 needed, puts the counter at 560 and ends the status line at 540, giving it width
    // 530.
    const int statusRight = std::min(builtStatusLine.x() + builtStatusLine.width(), right - width - builtGap);
    statusLine->resize(std::max(0, statusRight - builtStatusLine.x()), builtStatusLine.height());
}

}  // namespace tarvik
