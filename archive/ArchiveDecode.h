#pragma once
// Decoding a span of the archive as a capture is decoded.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "archive/Archive.h"
#include "decode/Decoder.h"
#include "input/Readers.h"

namespace tarvik {

// Decodes the span's transmissions in receive-time order into state, as DecodeKissFile decodes a
// capture: each transmission as a KISS data frame after the metadata frame of the reception that
// gives its time (the earliest with a millisecond time, else the earliest; a time frame when it
// has no metadata), with Sat_AZ, Sat_EL and Sat_Illum from the earliest reception whose metadata
// has them. An SQLite error met on the way (a damaged file) ends it with false. Streams: memory does not grow
// with the archive. Uses the same hooks (status gets "archive <span>"); returns false after
// hooks.error when the archive could not be read. Returns the number of frames decoded through
// *frames when given.
// Who heard a transmission DecodeArchive decoded, told right after it was decoded: its receive
// time and, for each reception the span selects, the station and the source.
struct HeardReception {
    std::string_view station;  // the call sign; empty for frames added without one
    SourceKind kind = SourceKind::File;
    std::string_view source;   // both valid while the tap runs
};
struct TransmissionHeard {
    std::optional<std::int64_t> timeMs;  // nothing when no reception gave it a receive time
    std::vector<HeardReception> receptions;
};
using TransmissionTap = std::function<void(const TransmissionHeard&)>;
bool DecodeArchive(DecoderState& state, Archive& archive, const ArchiveSpan& span, const LoadHooks& hooks = {},
                   std::int64_t* frames = nullptr, const TransmissionTap& heard = {});

}  // namespace tarvik
