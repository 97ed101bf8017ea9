#pragma once
// The station archive: every frame received by this station and others, kept across passes in one
// SQLite file, decoded again like a capture. Plain C++ over SQLite's C API; no Qt.
//
// Threads: one Archive handle belongs to one thread at a time. Two handles (two threads, or two
// programs) may use the same file at once: the file runs in WAL mode with a busy timeout, so a
// writer waits for the other instead of failing.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode/Decoder.h"
#include "downloads/Missing.h"
#include "input/Readers.h"

namespace tarvik {

// The schema this build writes. A file of a higher version is refused and left untouched; one of a
// lower version is brought up to date once, when it is first opened where it can be written.
inline constexpr int kArchiveSchemaVersion = 3;

struct ArchiveConnection;  // the SQLite connection and its prepared statements
struct ArchiveConnectionDeleter {
    void operator()(ArchiveConnection* connection) const;
};

// An open archive. Move-only; closing is destroying (or CloseArchive).
struct Archive {
    std::string path;
    std::unique_ptr<ArchiveConnection, ArchiveConnectionDeleter> connection;
    bool IsOpen() const { return connection != nullptr; }
};

enum class ArchiveAccess {
    ReadOnly,      // the file must exist and be an archive; nothing is ever written
    ReadWrite,     // the file is created (with its schema) when missing
};

// Every call that can fail says why in text naming the file; ok is false then.
struct ArchiveStatus {
    bool ok = true;
    std::string error;
};

// Opens path. A file that is not SQLite, is SQLite but not an archive, is damaged (cut short, or
// unreadable where it is first read), is of a newer schema, is empty, or is not a regular file is
// refused with a message naming it, and the file is left as it was, with nothing made beside it.
// ReadWrite on a read-only file or folder is refused ("FILE is read-only"); ReadOnly reads it.
// A ReadOnly handle leaves no -wal or -shm file behind when it closes.
ArchiveStatus OpenArchive(Archive& archive, const std::string& path, ArchiveAccess access);
void CloseArchive(Archive& archive);

// Where a reception came from.
enum class SourceKind : int {
    File = 0,     // a capture file or Satnogs log; the name is its absolute path
    Live = 1,     // a live source; the name says which ("tcp:HOST:PORT", "serial:DEVICE")
    Fetched = 2,  // fetched from a frame server; the name is the observation id (or any stable key)
};

// One frame as one station received it.
struct Reception {
    // The KISS command byte the frame came with (0 for a frame from a log or the network) and
    // its AX.25 bytes after KISS unescaping. Never a metadata frame.
    std::uint8_t command = 0;
    std::vector<std::uint8_t> ax25;
    // UTC milliseconds since 1970; nullopt when the source gave the frame no receive time.
    std::optional<std::int64_t> receivedMs;
    // For a frame without receive time: where it stands among the timed ones (the last receive
    // time its source gave before it; 0 when none), so that it decodes in its place.
    std::int64_t sortMs = 0;
    // The call sign of the receiving station ("KB9JHU" for the observer "KB9JHU-EM69uf"; see
    // StationCallsign). May be empty when unknown.
    std::string station;
    SourceKind kind = SourceKind::File;
    std::string sourceName;
    // The frame's position in its source (frame number in a file, arrival number live, or any
    // number unique within a fetched source). Together with the bytes it tells frames without a
    // receive time apart; frames with one are known by station, bytes and time.
    std::int64_t position = 0;
    // The metadata frame that came right before this frame in its source, as received: KISS
    // command byte 9 and its text (or its 8 bytes of milliseconds). Empty when there was none; a
    // time frame is then made from receivedMs when the archive is decoded.
    std::vector<std::uint8_t> metadata;
};

// How a station is named where it has no call sign (frames added without one).
inline std::string_view CallSignOrNone(std::string_view station) { return station.empty() ? "(no call sign)" : station; }

// "KB9JHU" of "KB9JHU-EM69uf"; the call sign part of an observer name, upper case.
std::string StationCallsign(const std::string& observer);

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

// Takes out every reception of one source and the transmissions left with none.
struct ForgetResult {
    ArchiveStatus status;
    std::int64_t receptionsRemoved = 0;
    std::int64_t transmissionsRemoved = 0;
};
ForgetResult ForgetSource(Archive& archive, SourceKind kind, const std::string& sourceName);

// What part of the archive a decode or a summary covers: transmissions whose receive time lies in
// [sinceMs, untilMs) and, when station is not empty, only that station's receptions.
// Transmissions without a receive time are in a span only when it has neither bound.
struct ArchiveSpan {
    std::optional<std::int64_t> sinceMs;
    std::optional<std::int64_t> untilMs;
    std::string station;
    // Only receptions of files and live sources: frames fetched from a frame server (this
    // station's own among them, sent there and fetched back) are left out.
    bool ownOnly = false;
};

struct ArchiveSummary {
    ArchiveStatus status;
    std::int64_t transmissions = 0;
    std::int64_t receptions = 0;
    std::int64_t stations = 0;
    std::vector<std::string> stationCalls;  // their call signs, in order
    std::optional<std::int64_t> firstMs;  // earliest and latest receive time in the span
    std::optional<std::int64_t> lastMs;
};
ArchiveSummary SummarizeArchive(Archive& archive, const ArchiveSpan& span);
// The latest receive time the archive holds; nothing when it holds none or cannot be read.
std::optional<std::int64_t> NewestReceiveTime(Archive& archive);

// One station's share of the archive, or one source's (with the station it was added under).
struct ArchiveShare {
    SourceKind kind = SourceKind::File;
    std::string source;   // empty in a station's line
    std::string station;
    std::int64_t frames = 0;  // rows stored, copies from several sources included
    std::optional<std::int64_t> firstMs, lastMs;
};
struct ArchiveContents {
    ArchiveStatus status;
    std::vector<ArchiveShare> stations;  // by call sign
    std::vector<ArchiveShare> sources;   // by first frame; a source added under two call signs twice
};
ArchiveContents ListArchiveContents(Archive& archive);
// The archive in words, a line each: name (the file as the user gave it), transmissions,
// receptions and span; each station; each source (as --forget takes them); each download with
// what it misses.
struct ArchiveDescription {
    ArchiveStatus status;
    std::vector<std::string> lines;
};
ArchiveDescription DescribeArchive(Archive& archive, const std::string& name);
// The downloads of everything the archive holds, with what each misses: one decoding of the
// whole archive. An archive not open holds none; nothing (error set) when it cannot be read.
std::optional<MissingList> ArchiveMissingList(Archive& archive, std::string* error = nullptr);
// The station a source's frames are held under when it is not station: a file added under one call
// sign and added again under another. Nothing when the source is new or held under station only.
std::optional<std::string> SourceHeldUnderOtherStation(Archive& archive, SourceKind kind, const std::string& sourceName,
                                                       const std::string& station);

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

// The spans of time already fetched from a frame server for one satellite, so that a fetch asks
// only for what it lacks. Spans are kept as recorded (overlaps are allowed), both ends inclusive,
// UTC milliseconds.
struct FetchedSpan {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
};
ArchiveStatus RecordFetchedSpan(Archive& archive, const std::string& serverUrl, int noradId, std::int64_t startMs,
                                std::int64_t endMs);
// In ascending startMs; empty (and status ok) when nothing was fetched yet.
std::vector<FetchedSpan> FetchedSpans(Archive& archive, const std::string& serverUrl, int noradId,
                                      ArchiveStatus* status = nullptr);

// UTC "2026-12-01" or "2026-12-01T10:30:00Z" (also with a space, without Z, with .fff) as
// milliseconds since 1970; nullopt when the text is not such a time.
std::optional<std::int64_t> ParseUtcTime(const std::string& text);
// "2026-12-01 10:30:00.123" for milliseconds since 1970.
std::string UtcTimeText(std::int64_t ms);

}  // namespace tarvik
