#pragma once
// What the archive holds: its summary, its stations and sources, its downloads, in numbers and in words.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "downloads/Missing.h"

namespace tarvik {

struct ArchiveSummary {
    ArchiveStatus status;
    std::int64_t transmissions = 0;
    std::int64_t receptions = 0;
    std::int64_t stations = 0;
    std::vector<std::string> stationCalls;  // their call signs, in order
    std::optional<std::int64_t> firstMs;  // earliest and latest receive time in the span
    std::optional<std::int64_t> lastMs;
};
ArchiveSummary SummarizeArchive(Archive& archive, const ArchiveSpan& span);
// The latest receive time the archive holds; nothing when it holds none or cannot be read.
std::optional<std::int64_t> NewestReceiveTime(Archive& archive);

// One station's share of the archive, or one source's (with the station it was added under).
struct ArchiveShare {
    SourceKind kind = SourceKind::File;
    std::string source;   // empty in a station's line
    std::string station;
    std::int64_t frames = 0;  // rows stored, copies from several sources included
    std::optional<std::int64_t> firstMs, lastMs;
};
struct ArchiveContents {
    ArchiveStatus status;
    std::vector<ArchiveShare> stations;  // by call sign
    std::vector<ArchiveShare> sources;   // by first frame; a source added under two call signs twice
};
ArchiveContents ListArchiveContents(Archive& archive);
// The archive in words, a line each: name (the file as the user gave it), transmissions,
// receptions and span; each station; each source (as --forget takes them); each download with
// what it misses.
struct ArchiveDescription {
    ArchiveStatus status;
    std::vector<std::string> lines;
};
ArchiveDescription DescribeArchive(Archive& archive, const std::string& name);
// The downloads of everything the archive holds, with what each misses: one decoding of the
// whole archive. An archive not open holds none; nothing (error set) when it cannot be read.
std::optional<MissingList> ArchiveMissingList(Archive& archive, std::string* error = nullptr);
// The station a source's frames are held under when it is not station: a file added under one call
// sign and added again under another. Nothing when the source is new or held under station only.
std::optional<std::string> SourceHeldUnderOtherStation(Archive& archive, SourceKind kind, const std::string& sourceName,
                                                       const std::string& station);

}  // namespace tarvik
