/*
 * Packets whose ground index equals the parsed id put their packet indices into a set, so a
 * repeated packet counts once. The count held is then subtracted from the lowest-to-highest span:
 * indices 3, 4 and 7 give a span of 5 and 2 missing.
 */
#include "ui/MissingPackets.h"

#include <set>

#include "decode/Stores.h"

namespace tarvik {

std::optional<int> MissingPacketCount(const PacketStore& store, const std::string& id) {
    const std::optional<int> ground = ParseFiveDigits(id);
    if (!ground) return std::nullopt;
    std::set<int> received;
    for (std::size_t i = 0; i < store.size(); ++i)
        if (store.GroundIndex(i) == *ground) received.insert(store.PacketIndex(i));
    if (received.empty()) return std::nullopt;
    const int span = *received.rbegin() - *received.begin() + 1;
    return span - static_cast<int>(received.size());
}

}  // namespace tarvik
