#pragma once
// The bottom row of the window shares its width: the status line gives way to the record counter,
// whose text ("#123456 / 2400000") must always show whole.
#include <QRect>

class QLineEdit;

namespace tarvik {

// Widens the counter to the left of its built place until its text fits (never narrower than
// built), and ends the status line before it (never wider than built). Call after the counter's
// text changed.
void FitCounterBesideStatusLine(QLineEdit* counter, const QRect& builtCounter, QLineEdit* statusLine,
                                const QRect& builtStatusLine);

}  // namespace tarvik
