// --since and --until mean the same span for every mode that takes one.
#include <gtest/gtest.h>

#include "archive/Archive.h"
#include "archive/Adding.h"
#include "cli/TimeSpanOptions.h"

namespace tarvik {
namespace {

// Dereferences the optional without a check, so every text passed here must be one ParseUtcTime
// reads; only the expected values in the tables below use it.
std::int64_t At(const char* utc) { return *ParseUtcTime(utc); }

// The span ends before untilMs, so a date alone as --until is read as the next midnight:
// 2026-12-31 gives 2027-01-01T00:00:00Z and takes in all of the 31st. An empty text leaves that
// end open, as std::nullopt.
TEST(TimeSpanOptions, ADateAloneAsUntilTakesInThatWholeDay) {
    const struct {
        const char *since, *until;
        std::optional<std::int64_t> sinceMs, untilMs;
    } cases[] = {
        {"2026-12-01", "2026-12-01", At("2026-12-01T00:00:00Z"), At("2026-12-02T00:00:00Z")},
        {"", "2026-12-31", std::nullopt, At("2027-01-01T00:00:00Z")},
        {"2026-12-01T10:30:00Z", "2026-12-01T11:00:00Z", At("2026-12-01T10:30:00Z"), At("2026-12-01T11:00:00Z")},
        {"2026-12-01T10:30:00Z", "", At("2026-12-01T10:30:00Z"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.since) + " .. " + c.until);
        // problem is empty when both texts read; only then are sinceMs and untilMs compared.
        const SpanReading span = ReadTimeSpan(c.since, c.until);
        EXPECT_EQ(span.problem, "");
        EXPECT_EQ(span.sinceMs, c.sinceMs);
        EXPECT_EQ(span.untilMs, c.untilMs);
    }
}

// Only a part of each message is matched. 2026-11-31 is a day that does not exist and is refused
// like "yesterday"; a since equal to the until gives an empty span, because the until is not
// included.
TEST(TimeSpanOptions, TimesThatCannotBeReadOrHoldNothingAreRefused) {
    const struct {
        const char *since, *until, *says;
    } cases[] = {
        {"yesterday", "", "--since needs a UTC time"},
        {"", "2026-11-31", "--until needs a UTC time"},
        {"2026-12-02", "2026-12-01T23:00:00Z", "is not before --until"},
        {"2026-12-01T10:00:00Z", "2026-12-01T10:00:00Z", "the span holds nothing"},
    };
    for (const auto& c : cases) {
        const SpanReading span = ReadTimeSpan(c.since, c.until);
        EXPECT_NE(span.problem.find(c.says), std::string::npos) << c.since << " .. " << c.until << ": " << span.problem;
    }
}

}  // namespace
}  // namespace tarvik
