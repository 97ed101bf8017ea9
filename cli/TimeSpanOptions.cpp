/*
 * Reads --since and --until into millisecond bounds of a half-open span, stopping at the first
 * text that is not a time; when both are given, since must lie before until.
 */
#include "cli/TimeSpanOptions.h"

#include "archive/Archive.h"
#include "archive/Adding.h"

namespace tarvik {

namespace {

// 24 × 60 × 60 × 1000 milliseconds.
constexpr std::int64_t kDayMs = 86400000;

std::string NotATime(const char* option, const std::string& text) {
    return std::string(option) + " needs a UTC time such as 2026-12-01 or 2026-12-01T10:30:00Z, not " + text;
}

}  // namespace

SpanReading ReadTimeSpan(const std::string& since, const std::string& until) {
    SpanReading span;
    if (!since.empty()) {
        span.sinceMs = ParseUtcTime(since);
        if (!span.sinceMs) span.problem = NotATime("--since", since);
    }
    if (span.problem.empty() && !until.empty()) {
        span.untilMs = ParseUtcTime(until);
        if (!span.untilMs) span.problem = NotATime("--until", until);
        // "2026-12-01": the user means that day, so the span ends at the next midnight.
        else if (until.size() == 10) *span.untilMs += kDayMs;
    }
    // The same date alone given for both passes this check, because the date-only until was
    // already moved one day past since.
    if (span.problem.empty() && span.sinceMs && span.untilMs && *span.sinceMs >= *span.untilMs)
        span.problem = "--since " + since + " is not before --until " + until + ": the span holds nothing";
    return span;
}

}  // namespace tarvik
