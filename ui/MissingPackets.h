#pragma once
// How many packets of a download never arrived, as far as the packets that did arrive tell: the
// gaps between its lowest and highest packet index. (Losses after the last packet received cannot
// be seen.)
#include <optional>
#include <string>

namespace tarvik {

class PacketStore;

// nullopt when the store holds no packet of the download id (five digits).
std::optional<int> MissingPacketCount(const PacketStore& store, const std::string& id);

}  // namespace tarvik
