/*
 * Turns the spans fetched before into the gaps still to ask the server for, and trims a freshly
 * fetched span to its settled part. SpansToFetch sorts the spans by start and walks them once,
 * moving a cursor past each covered stretch.
 */
#include "fetch/FetchPlan.h"

#include <algorithm>

namespace tarvik::fetch {

std::vector<TimeSpan> SpansToFetch(std::optional<std::int64_t> sinceMs, std::optional<std::int64_t> untilMs,
                                   std::int64_t nowMs, std::vector<TimeSpan> fetched) {
    const std::int64_t start = sinceMs.value_or(kListStartMs);
    const std::int64_t end = untilMs.value_or(nowMs);
    if (end < start) return {};
    std::sort(fetched.begin(), fetched.end(), [](const TimeSpan& a, const TimeSpan& b) { return a.startMs < b.startMs; });
    std::vector<TimeSpan> gaps;
    std::int64_t from = start;  // everything before this is covered or not asked for
    bool covered = false;       // `from` itself is fetched already
    for (const TimeSpan& span : fetched) {
        if (span.endMs < from || (covered && span.endMs == from)) continue;
        if (span.startMs > end) break;
        if (span.startMs > from) gaps.push_back({from, span.startMs});
        from = std::max(from, span.endMs);
        covered = true;
    }
    // covered matters when from equals end: since = until = 100 with nothing fetched still asks
    // for [100, 100], while a fetched span ending at 100 leaves nothing to ask for.
    if (!covered || from < end) gaps.push_back({from, end});
    std::reverse(gaps.begin(), gaps.end());
    return gaps;
}

std::optional<TimeSpan> SettledPart(TimeSpan fetched, std::int64_t nowMs) {
    fetched.endMs = std::min(fetched.endMs, nowMs - kSettleMs);
    if (fetched.endMs < fetched.startMs) return std::nullopt;
    return fetched;
}

}  // namespace tarvik::fetch
