#pragma once
#include <QLocale>

#include "decode/Locale.h"

namespace tarvik {
// The core's locale value for a QLocale: its decimal separator and its general date-time text
// (short date, long time), without grouping.
NumberLocale MakeNumberLocale(const QLocale& locale);
}  // namespace tarvik
