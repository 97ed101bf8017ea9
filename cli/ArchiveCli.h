#pragma once
// tarvik-decode and the station archive: adding a run's frames, forgetting a file, decoding a
// span of the archive, and the missing list.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "decode/Decoder.h"
#include "archive/Adding.h"
#include "archive/LiveArchive.h"

namespace tarvik {

struct CliOptions;

// conf.ini's STATION_CALLSIGN: the program folder's conf.ini, else the user's; empty when none.
std::string ConfiguredCallsign();

// Opens the archive a run adds to; false (after a message on err) when it is not usable.
bool OpenArchiveForAdding(Archive& archive, const std::string& path, std::ostream& err);

// Adds the run's captures (KISS or Satnogs) to the archive; false when adding failed.
bool AddCapturesToArchive(Archive& archive, const std::vector<std::string>& files, bool satnogs,
                          const std::string& station, std::ostream& out, std::ostream& err);

// A file option naming something that exists and is not a regular file (a FIFO would block its
// first open): "PATH is not a regular file"; empty when none does.
std::string NotRegularFile(const CliOptions& options);

// "archive: N receptions added, M new transmissions[, K receptions already there]".
std::string ArchiveAddedText(const AddResult& added);

// Receptions of a live run (see archive/LiveArchive.h), committed at least once a second from the
// run's own thread.
struct LiveArchiving {
    Archive* archive = nullptr;
    LiveArchive live;
    bool failed = false;  // the last commit was refused: said once until one works again
};
// Adds the frames of an earlier live run's capture that the archive lacks (a run killed before its
// last commit) and says how many.
void AddWhatACaptureHolds(Archive& archive, const std::string& capture, const std::string& station, std::ostream& err);
void StartLiveArchiving(LiveArchiving& live, Archive& archive, const std::string& source, const std::string& station);
void TakeLiveFrame(LiveArchiving& live, const std::string& frame, std::int64_t arrivalMs);
// Commits what is pending; a refusal is said on err once until a commit works again.
void CommitLiveFrames(LiveArchiving& live, std::ostream& err);

// Decodes --from-archive's span into state; false (after a message on err) when it cannot.
bool DecodeFromArchive(const CliOptions& options, DecoderState& state, std::ostream& err);

// The --missing lines of what state holds.
void WriteMissingList(std::ostream& out, const DecoderState& state);

}  // namespace tarvik
