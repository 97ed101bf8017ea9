#pragma once
// The few locale facts the core needs. Front ends fill this from QLocale; the core has no Qt.
#include <functional>
#include <string>

namespace tarvik {

struct DateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

struct NumberLocale {
    char decimalSeparator = '.';
    // Formats a date-time as the locale's general date-time text (Latin-1). When unset, the
    // core writes "YYYY-MM-DD HH:MM:SS".
    std::function<std::string(const DateTime&)> formatDateTime;
};

std::string FormatDateTime(const NumberLocale& locale, const DateTime& dt);

}  // namespace tarvik
