#pragma once
// The spans of time already fetched from a frame server.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/Archive.h"

namespace tarvik {

// The spans of time already fetched from a frame server for one satellite, so that a fetch asks
// only for what it lacks. Spans are kept as recorded (overlaps are allowed), both ends inclusive,
// UTC milliseconds.
struct FetchedSpan {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
};
ArchiveStatus RecordFetchedSpan(Archive& archive, const std::string& serverUrl, int noradId, std::int64_t startMs,
                                std::int64_t endMs);
// In ascending startMs; empty (and status ok) when nothing was fetched yet.
std::vector<FetchedSpan> FetchedSpans(Archive& archive, const std::string& serverUrl, int noradId,
                                      ArchiveStatus* status = nullptr);

}  // namespace tarvik
