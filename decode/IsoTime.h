#pragma once
// The one reader of ISO 8601 times ("2019-06-22 12:00:00.123", "2019-06-22T12:00Z"), for the
// archive's receive times and --since/--until, the server's timestamps and the chart axes: a
// date that the calendar does not have (31 February) is no time in any of them.
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvik {

struct IsoTimePrefix {
    std::int64_t ms = 0;        // since 1970-01-01 00:00 UTC, as written (no zone applied)
    std::size_t used = 0;       // characters read
    bool hasSeconds = false;
};

// "YYYY-MM-DD[(T| )HH:MM[:SS[(.|,)fraction]]]" at the start of text; the fraction is cut to
// milliseconds; second 60 (a leap second) is taken.
std::optional<IsoTimePrefix> ReadIsoTimePrefix(std::string_view text);

// A zone written after a time: "Z", "+HH:MM", "+HHMM" or "-…"; minutes east of UTC.
std::optional<int> ReadZoneOffsetMinutes(std::string_view text);

}  // namespace tarvik
