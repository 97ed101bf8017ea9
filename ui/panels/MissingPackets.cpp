/*
 * Counts a download's missing packets by recomputing the whole missing list from the store and
 * summing its missing ranges, each inclusive: a range from 5 to 7 counts 3.
 */
#include "ui/panels/MissingPackets.h"

#include "decode/Stores.h"
#include "downloads/Missing.h"

namespace tarvik {

std::optional<int> MissingPacketCount(const PacketStore& store, const std::string& id) {
    const std::optional<int> ground = ParseFiveDigits(id);
    if (!ground) return std::nullopt;
    for (const DownloadCoverage& download : ComputeMissingList(store).downloads) {
        if (download.groundIndex != *ground) continue;
        int missing = 0;
        for (const PacketRange& range : download.missing) missing += range.last - range.first + 1;
        return missing;
    }
    return std::nullopt;
}

}  // namespace tarvik
