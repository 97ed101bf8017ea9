#pragma once
// The one way live frames reach the archive, for the window and tarvik-decode alike: frames are
// collected as they arrive and committed in batches; a batch the archive refused (a full disk) is
// kept and goes first into the next commit, so nothing received is dropped while the run lasts.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/Adding.h"

namespace tarvik {

// What a live run holds for the archive. The collector belongs to the thread that receives, the
// refused receptions to the one that commits (they may be one).
struct LiveArchive {
    ReceptionCollector collector;
    std::vector<Reception> refused;  // batches the archive refused, to go first into the next
    AddResult added;                 // the run's totals (status: the latest commit's)
};

// The source name of a live run: "tcp:HOST:PORT" or "serial:DEVICE" and the time it started, so
// that every run is a source of its own.
void StartLiveArchive(LiveArchive& live, const std::string& endpoint, const std::string& station, std::int64_t startMs);
// A frame as the live stream delivers it (command byte and unescaped bytes), at its arrival.
void TakeLiveFrame(LiveArchive& live, std::span<const std::uint8_t> frame, std::int64_t arrivalMs);
// Adds batch, after whatever was refused before; what is refused again is kept in refused.
AddResult CommitLiveBatch(Archive& archive, std::vector<Reception>& refused, std::vector<Reception> batch);
// Commits what is pending on this thread and adds the result to the totals.
AddResult CommitLiveFrames(LiveArchive& live, Archive& archive);

}  // namespace tarvik
