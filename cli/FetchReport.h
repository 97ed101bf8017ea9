#pragma once
// What a fetch says while it runs, on standard error: from when it fetches, a line per page (one
// line rewritten in place on a terminal) with the wait before the next request and why, and at the
// end what it gained: new transmissions and the downloads it completed or shortened.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "downloads/Missing.h"
#include "fetch/FetchPlan.h"
#include "fetch/FrameFetcher.h"

namespace tarvik {

struct Archive;

struct FetchReport {
    std::ostream& err;
    bool terminal = false;     // rewrite one line in place
    int requestsPerMinute = 6;
    std::int64_t pagesShown = 0;
    int attemptShown = 0;  // the wait told last, so that a log tells each once
    fetch::FetchProgress::Waiting waitingShown = fetch::FetchProgress::Waiting::Pacing;
    std::int64_t requestsShown = 0;
    std::size_t lineWidth = 0;  // of the line on show (terminal)
};

// "fetching from 2026-11-03 10:26 to 2026-12-13 15:50 UTC, newest first" (or "from the start
// of the server's list" without --since); nothing to fetch says so.
void ReportPlan(FetchReport& report, const std::vector<fetch::TimeSpan>& spans, bool sinceGiven);
void ReportProgress(FetchReport& report, const fetch::FetchProgress& progress);
// Ends the line on show (terminal).
void EndProgress(FetchReport& report);

// "01204 complete", "01207: 3 packets still missing" for each download that changed.
std::vector<std::string> DownloadChanges(const MissingList& before, const MissingList& after);

}  // namespace tarvik
