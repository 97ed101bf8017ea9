#pragma once
// What the season's web page shows, gathered in one decoding of an archive span: the records with
// their receive times and who heard them, the passes, the downloads, the beacons, and what became
// of every frame of every source.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "decode/Decoder.h"
#include "downloads/Missing.h"

namespace tarvik::web {

// One station's share of a pass: its own frames (files and live runs) and those fetched from the
// network, counted apart.
struct PassStation {
    std::int64_t own = 0;
    std::int64_t fetched = 0;
};

struct Pass {
    std::int64_t startMs = 0, endMs = 0;
    std::int64_t transmissions = 0;
    std::map<std::string, PassStation> stations;  // by call sign
};

// What became of the frames of one source: read (its receptions in the span), and of those how
// many were telemetry, beacons, download packets, and how many were not the satellite's.
struct SourceAccount {
    SourceKind kind = SourceKind::File;
    std::string name, station;
    std::int64_t read = 0, telemetry = 0, beacons = 0, packets = 0, other = 0;
};

struct SeasonData {
    DecoderState state;
    // Per record (index n - 1): its receive time (UTC ms; -1 when it has none) and who heard it,
    // as an index into heardBy ("OH2TRK, DL9TRK").
    std::vector<std::int64_t> recordMs;
    std::vector<std::uint32_t> recordHeardBy;
    std::vector<std::string> heardBy;
    std::vector<Pass> passes;
    std::vector<SourceAccount> sources;  // by kind and name
    std::int64_t transmissions = 0;
    MissingList missing;
    std::map<int, std::string> downloadBytes;  // by ground index
};

// A pass ends when the satellite has been silent this long: passes of a low orbit are a quarter of
// an hour at most and an orbit apart.
inline constexpr std::int64_t kPassGapMs = 20 * 60 * 1000;

// Decodes the span into data. False with error set when the archive cannot be read.
bool GatherSeason(Archive& archive, const ArchiveSpan& span, SeasonData& data, std::string& error);

}  // namespace tarvik::web
