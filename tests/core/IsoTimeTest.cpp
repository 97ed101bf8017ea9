// The one time reader: what each caller hands it, and the dates the calendar does not have.
#include "decode/IsoTime.h"

#include <gtest/gtest.h>

#include "decode/CivilDate.h"

namespace tarvik {
namespace {

// Milliseconds in one day: 24 * 3600 * 1000.
constexpr std::int64_t kDayMs = 86400000;

// What ReadIsoTimePrefix must give for one text: the time in milliseconds on the DaysFromCivil *
// kDayMs scale (or no value), how many characters it used, and whether seconds were written.
struct TimeCase {
    const char* text;
    std::optional<std::int64_t> ms;
    std::size_t used;
    bool hasSeconds;
};

// "12:05" is 12*3600000 + 5*60000 = 43500000 ms into the day, using 16 characters and no seconds.
// A fraction is cut to milliseconds, so ",123456" adds 123. A trailing zone, "UTC" or ";rest" is
// not counted in used. Second 60 reaches the next day's start. Impossible dates, a point with no
// digits after it, or one-digit fields give no value.
TEST(IsoTime, ReadsDatesAndTimesAsFarAsTheyAreWritten) {
    const std::int64_t day = DaysFromCivil(2019, 6, 22) * kDayMs;
    const TimeCase cases[] = {
        {"2019-06-22", day, 10, false},
        {"2019-06-22 12:05", day + 43500000, 16, false},
        {"2019-06-22T12:05:07", day + 43507000, 19, true},
        {"2019-06-22t12:05:07Z", day + 43507000, 19, true},
        {"2019-06-22 12:05:07.5 UTC", day + 43507500, 21, true},
        {"2019-06-22 12:05:07,123456", day + 43507123, 26, true},
        {"2019-06-22 23:59:60", day + 86400000, 19, true},
        {"2019-06-22;rest", day, 10, false},
        {"2024-02-29 00:00:00", DaysFromCivil(2024, 2, 29) * kDayMs, 19, true},
        {"2019-02-29 00:00:00", std::nullopt, 0, false},
        {"2019-02-31", std::nullopt, 0, false},
        {"2019-13-01", std::nullopt, 0, false},
        {"2019-06-00", std::nullopt, 0, false},
        {"2019-06-22 24:00", std::nullopt, 0, false},
        {"2019-06-22 12:60", std::nullopt, 0, false},
        {"2019-06-22 12:05:61", std::nullopt, 0, false},
        {"2019-06-22 12:05:07.", std::nullopt, 0, false},
        {"2019/06/22", std::nullopt, 0, false},
        {"2019-6-22", std::nullopt, 0, false},
        {"", std::nullopt, 0, false},
    };
    for (const TimeCase& c : cases) {
        const auto read = ReadIsoTimePrefix(c.text);
        ASSERT_EQ(read.has_value(), c.ms.has_value()) << c.text;
        // Only a time that was read has fields to compare.
        if (!read) continue;
        EXPECT_EQ(read->ms, *c.ms) << c.text;
        EXPECT_EQ(read->used, c.used) << c.text;
        EXPECT_EQ(read->hasSeconds, c.hasSeconds) << c.text;
    }
}

// A zone is Z in either case, or a sign with two-digit hours and minutes, with or without a colon:
// "-0530" is -(5*60 + 30) = -330 minutes. A lone hour, hour 24, a name such as UTC, and any text
// after the zone give no value.
TEST(IsoTime, ReadsZonesInEitherForm) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"Z", 0}, {"z", 0}, {"+02:00", 120}, {"-0530", -330}, {"+00:00", 0},
        {"+2", std::nullopt}, {"+24:00", std::nullopt}, {"UTC", std::nullopt}, {"", std::nullopt}, {"+02:00x", std::nullopt},
    };
    for (const auto& [text, minutes] : cases) EXPECT_EQ(ReadZoneOffsetMinutes(text), minutes) << text;
}

}  // namespace
}  // namespace tarvik
