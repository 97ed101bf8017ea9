/*
 * Turns the fetcher's plan and progress events into lines on the report's error stream, and
 * compares two missing-packet lists into one line for each download that changed. ReportPlan is
 * called once with the planned spans. ReportProgress is called for each progress event and keeps
 * in the report what it last showed: pages, attempt, kind of wait, request count and line width.
 * With that, a log gets a line only when something changes, and a terminal rewrites one line.
 * EndProgress follows the last event so that later output starts on a fresh line.
 */
#include "cli/FetchReport.h"

#include <algorithm>
#include <map>

#include "archive/Archive.h"
#include "archive/Adding.h"
#include "decode/Decoder.h"

namespace tarvik {

namespace {

// Cuts the UTC text to its first 16 characters, down to the minute, as the plan line shows it.
std::string Minutes(std::int64_t ms) { return UtcTimeText(ms).substr(0, 16); }

// Why the next request waits and how long, as the fetcher says it.
std::string WaitWords(const FetchReport& report, const fetch::FetchProgress& p) {
    // Rounds milliseconds up to whole seconds: 1 ms shows as 1 s, 2001 ms as 3 s, and 0 stays 0.
    const auto seconds = (p.wait.count() + 999) / 1000;
    using Waiting = fetch::FetchProgress::Waiting;
    // Retry and Busy return their own words; Pacing breaks out to the general line, which names
    // the rate the report holds.
    switch (p.waiting) {
        case Waiting::Retry:
            // A limit of zero attempts or fewer leaves out the " of N" part, giving "attempt 2"
            // alone.
            return "retrying in " + std::to_string(seconds) + " s (attempt " + std::to_string(p.attempt) +
                   (p.attempts > 0 ? " of " + std::to_string(p.attempts) : std::string()) + ")";
        case Waiting::Busy: return "the server asks to wait: next request in " + std::to_string(seconds) + " s";
        case Waiting::Pacing: break;
    }
    return "next request in " + std::to_string(seconds) + " s (at most " + std::to_string(report.requestsPerMinute) +
           " requests a minute)";
}

std::string ProgressLine(const FetchReport& report, const fetch::FetchProgress& p) {
    std::string line;
    // Before the first page (pages 0) the line holds only the wait words; with no wait either it
    // stays empty, and ReportProgress prints nothing.
    if (p.pages > 0)
        line = "page " + std::to_string(p.pages) + ": " + std::to_string(p.frames) + " frames, " +
               std::to_string(p.newFrames) + " new";
    if (p.wait.count() > 0) line += (line.empty() ? "" : "; ") + WaitWords(report, p);
    return line;
}

// Packets of the download's span not yet received; zero once received reaches span.
std::int64_t Missing(const DownloadCoverage& d) { return d.span - d.received; }

}  // namespace

void ReportPlan(FetchReport& report, const std::vector<fetch::TimeSpan>& spans, bool sinceGiven) {
    if (spans.empty()) {
        report.err << "tarvik-decode: nothing to fetch: the archive holds every page of that span already\n";
        return;
    }
    // The range runs from the smallest start to the largest end over all spans, gaps included:
    // spans 10–20 and 40–50 are reported as 10 to 50.
    std::int64_t from = spans.front().startMs, to = spans.front().endMs;
    for (const fetch::TimeSpan& s : spans) from = std::min(from, s.startMs), to = std::max(to, s.endMs);
    // The start of the list is named only when --since was absent and the earliest start equals
    // the list's start constant; otherwise the minute is shown.
    const std::string start = !sinceGiven && from == fetch::kListStartMs ? "the start of the server's list" : Minutes(from) + " UTC";
    report.err << "tarvik-decode: fetching what the archive lacks from " << start << " to " << Minutes(to)
               << " UTC, newest first\n";
}

void ReportProgress(FetchReport& report, const fetch::FetchProgress& progress) {
    const std::string words = ProgressLine(report, progress);
    if (words.empty()) return;
    const std::string line = "tarvik-decode: " + words;
    // A wait for a failure or for the server is told once in a log, as it starts; a terminal
    // counts it down.
    const bool newWait = progress.wait.count() > 0 && progress.waiting != fetch::FetchProgress::Waiting::Pacing &&
                         (progress.attempt != report.attemptShown || progress.waiting != report.waitingShown ||
                          progress.requests != report.requestsShown);
    // On a terminal, '\r' goes back to the line's start, and spaces pad out to the previous line's
    // width so a shorter line leaves nothing behind: 40 characters then 32 writes 8 spaces. The
    // size check keeps the unsigned subtraction from wrapping.
    if (report.terminal) {
        report.err << '\r' << line << std::string(report.lineWidth > line.size() ? report.lineWidth - line.size() : 0, ' ');
        report.err.flush();
        report.lineWidth = line.size();
    } else if (progress.pages != report.pagesShown || newWait) {
        report.err << line << "\n";
        report.err.flush();
    }
    // Recorded after every non-empty line, printed or not, so the next event is compared with this
    // one.
    report.pagesShown = progress.pages;
    report.attemptShown = progress.attempt;
    report.waitingShown = progress.waiting;
    report.requestsShown = progress.requests;
}

// Only a terminal with a line on show needs the newline; zeroing the width keeps a second call
// from adding another.
void EndProgress(FetchReport& report) {
    if (report.terminal && report.lineWidth > 0) report.err << "\n";
    report.lineWidth = 0;
}

// Downloads of before are indexed by ground index, as pointers into before, which must outlive
// this call. A download in after is skipped only when its completeness, missing count, received
// count and end-seen all match. A download new in after is always listed, and one found only in
// before is never listed.
std::vector<std::string> DownloadChanges(const MissingList& before, const MissingList& after) {
    std::map<int, const DownloadCoverage*> earlier;
    for (const DownloadCoverage& d : before.downloads) earlier[d.groundIndex] = &d;
    std::vector<std::string> lines;
    for (const DownloadCoverage& d : after.downloads) {
        const auto was = earlier.find(d.groundIndex);
        const bool known = was != earlier.end();
        if (known && was->second->Complete() == d.Complete() && Missing(*was->second) == Missing(d) &&
            was->second->received == d.received && was->second->endSeen == d.endSeen)
            continue;
        std::string id = std::to_string(d.groundIndex);
        // Zero-pads to five digits: 1204 becomes "01204"; indices of five or more digits stay as
        // they are.
        id.insert(0, id.size() < 5 ? 5 - id.size() : 0, '0');
        // Complete comes first; otherwise a positive missing count; otherwise nothing is missing
        // but the download is incomplete, so its end has not been seen.
        if (d.Complete()) lines.push_back(id + " complete");
        else if (Missing(d) > 0) lines.push_back(id + ": " + std::to_string(Missing(d)) + (Missing(d) == 1 ? " packet" : " packets") + " still missing");
        else lines.push_back(id + ": end not seen yet");
    }
    return lines;
}

}  // namespace tarvik
