#pragma once
// Adding to the archive: batches of receptions, whole files, and frames as a source delivers them.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/Archive.h"

namespace tarvik {

struct AddResult {
    ArchiveStatus status;
    std::int64_t receptionsAdded = 0;         // receptions the archive did not have
    std::int64_t receptionsAlreadyThere = 0;  // held already, from this source or another
    std::int64_t transmissionsAdded = 0;      // transmissions the archive did not have
    // Transmissions held before that a new reception showed to be one (a frame heard between two
    // runs of it joins them): by how many the archive's transmissions shrank.
    std::int64_t transmissionsJoined = 0;
    // Lines of a log that hold no frame of the satellite, skipped as its reader skips them.
    std::int64_t linesSkipped = 0;
    // A file's adding ended early when asked to (AddFileOptions::stop): the batches before are kept.
    bool stopped = false;
    // Why a file added nothing although it could be read: its frames are in the archive under
    // another call sign already. Empty otherwise.
    std::string note;
    // Counts another batch's result in; its failure, when it failed, becomes this one's.
    void Add(const AddResult& batch) {
        receptionsAdded += batch.receptionsAdded;
        receptionsAlreadyThere += batch.receptionsAlreadyThere;
        transmissionsAdded += batch.transmissionsAdded;
        transmissionsJoined += batch.transmissionsJoined;
        linesSkipped += batch.linesSkipped;
        if (!batch.status.ok) status = batch.status;
    }
};

// Adds a batch in one transaction: all of it or (on an error, e.g. a full disk) none of it, and
// nothing committed before is lost. A reception the source holds already is skipped, so adding a
// file again (or a batch again after a crash) adds only what is new in it; the same reception from
// another source (a copy of the file, a frame fetched back) is kept for that source but counted as
// already there. Transmissions are grouped when the archive is read (see Grouping.h).
// Callable from any thread that owns its own Archive handle.
// OnlyMissing adds only the receptions no source holds yet (the same station, time and bytes):
// a live run's capture after the run was killed before it archived its last frames.
enum class AddMode { All, OnlyMissing };
AddResult AddReceptions(Archive& archive, std::span<const Reception> batch, AddMode mode = AddMode::All);

// Turns frames as a source delivers them into receptions: it remembers the metadata frame before
// each data frame and numbers the frames. For files (ReceptionsOfKissFile) and live sources.
struct ReceptionCollector {
    SourceKind kind = SourceKind::File;
    std::string sourceName;
    std::string station;
    std::int64_t position = 0;                 // of the next frame
    std::vector<std::uint8_t> lastMetadata;    // since the last data frame
    std::optional<std::int64_t> lastMetadataMs;  // the receive time lastMetadata gives
    std::int64_t lastKnownMs = 0;               // the last receive time met (the sortMs of untimed frames)
    std::vector<Reception> pending;            // taken by the caller (TakeReceptions)
};
// frame: the KISS command byte and the unescaped bytes. arrivalMs: the arrival time of a live
// frame, used when no metadata frame before it gave a receive time; nullopt for files.
void CollectFrame(ReceptionCollector& collector, std::span<const std::uint8_t> frame,
                  std::optional<std::int64_t> arrivalMs = std::nullopt);
std::vector<Reception> TakeReceptions(ReceptionCollector& collector);

// The receive time a metadata frame (command byte 9 first) gives, as the decoder reads it: the
// 8-byte milliseconds or the "YYYY-MM-DD HH:MM:SS[.fff] UTC" text; nullopt when it gives none.
std::optional<std::int64_t> MetadataReceiveTime(std::span<const std::uint8_t> metadata);

// Whether a reception's receive time is known to the millisecond: a metadata frame's milliseconds or
// fraction, a live frame's arrival; a log or the network gives whole seconds (a fetched time with
// a fraction excepted). A time at exactly .000 may be either: the source tells.
bool ReceiveTimeIsToTheMillisecond(std::optional<std::int64_t> receivedMs, SourceKind kind,
                                   std::span<const std::uint8_t> metadata);

// The name a file's receptions are stored under: its absolute path, as --forget finds it again.
std::string FileSourceName(const std::string& path);

// Adds a whole KISS capture or Satnogs log file, in batches of batchSize receptions, each batch
// committed on its own. A file that cannot be read adds nothing (status.ok false, naming it).
struct AddFileOptions {
    std::size_t batchSize = 50000;
    AddMode mode = AddMode::All;
    // Asked after every batch: true ends the adding there (AddResult::stopped), what was committed kept.
    std::function<bool()> stop = {};
};
AddResult AddKissFile(Archive& archive, const std::string& path, const std::string& station,
                      const AddFileOptions& options = {});
AddResult AddLogFile(Archive& archive, const std::string& path, const std::string& station,
                     const AddFileOptions& options = {});

// UTC "2026-12-01" or "2026-12-01T10:30:00Z" (also with a space, without Z, with .fff) as
// milliseconds since 1970; nullopt when the text is not such a time.
std::optional<std::int64_t> ParseUtcTime(const std::string& text);
// "2026-12-01 10:30:00.123" for milliseconds since 1970.
std::string UtcTimeText(std::int64_t ms);

}  // namespace tarvik
