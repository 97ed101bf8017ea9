#pragma once
// The packets each download still misses, from every packet known of it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "decode/Decoder.h"

namespace tarvik {

// A run of packet indexes, both ends included, as they are sent (0 .. 65535).
struct PacketRange {
    int first = 0;
    int last = 0;
};

struct DownloadCoverage {
    int groundIndex = 0;
    int firstPacket = 0;              // the lowest packet index received, counted from where the
    int lastPacket = 0;               // download starts when its indexes wrap past 65535
    std::int64_t received = 0;        // distinct packet indexes
    std::int64_t span = 0;            // lastPacket - firstPacket + 1, across a wrap
    std::vector<PacketRange> missing;
    bool picture = false;             // its packets hold a JPEG start or "JFIF"
    bool endSeen = false;             // its packets hold the JPEG end marker (FF D9)
    bool Complete() const { return missing.empty() && (!picture || endSeen); }
};

// Packet indexes that no download holds, between the last packet of one download and the first
// of the next.
struct DownloadGap {
    int before = 0;  // ground index of the download before the gap
    int after = 0;   // and after it
    PacketRange missing;
};

struct MissingList {
    std::vector<DownloadCoverage> downloads;  // ascending ground index
    std::vector<DownloadGap> gaps;            // gaps[k] lies after the download it names in before
};

MissingList ComputeMissingList(const PacketStore& packets);

// "01203: 24 of 24 packets (02310-02333), complete"
std::string CoverageLine(const DownloadCoverage& download);
// "between 01204 and 01205: missing 02362-02365"
std::string GapLine(const DownloadGap& gap);
// One line per download, each followed by the line of the gap after it, if any.
std::vector<std::string> MissingListLines(const MissingList& list);

}  // namespace tarvik
