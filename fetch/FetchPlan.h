#pragma once
// Which spans of time a fetch asks the server for, given what earlier fetches brought. Plain C++.
//
// Stations upload late: a frame received at 10:00 may reach the server two days later. So a span
// counts as fetched only up to kSettleMs before the moment it was fetched; the rest is asked for
// again next time, and the archive drops what it already holds.
#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik::fetch {

inline constexpr std::int64_t kSettleMs = 48LL * 3600 * 1000;

// Both ends inclusive, UTC milliseconds. The earliest time is the start of the list.
struct TimeSpan {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    friend bool operator==(const TimeSpan&, const TimeSpan&) = default;
};

inline constexpr std::int64_t kListStartMs = 0;

// The spans to ask for, newest first: [since, until] (since defaults to the start of the list,
// until to now) without what the fetched spans cover. A gap between two fetched spans is asked for
// with both ends, so frames at exactly those times come again rather than not at all.
std::vector<TimeSpan> SpansToFetch(std::optional<std::int64_t> sinceMs, std::optional<std::int64_t> untilMs,
                                   std::int64_t nowMs, std::vector<TimeSpan> fetched);

// The part of a fetched span that later fetches need not ask for again: up to kSettleMs before
// nowMs. Nothing when none of it is settled.
std::optional<TimeSpan> SettledPart(TimeSpan fetched, std::int64_t nowMs);

}  // namespace tarvik::fetch
