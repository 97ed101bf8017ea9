#pragma once
// How many packets of a download never arrived, as its line of the missing list counts them: the
// gaps between its lowest and highest packet index, across a wrap of the index. (Losses after the
// last packet received cannot be seen.)
#include <optional>
#include <string>

namespace tarvik {

class PacketStore;

// nullopt when the store holds no packet of the download id (five digits).
std::optional<int> MissingPacketCount(const PacketStore& store, const std::string& id);

}  // namespace tarvik
