#pragma once
// The station archive: every frame received by this station and others, kept across passes in one
// SQLite file, decoded again like a capture. Plain C++ over SQLite's C API; no Qt. This header is
// the handle and what a reception is; each job has its header: archive/Adding.h, archive/Forget.h,
// archive/Contents.h, archive/ArchiveDecode.h, archive/FetchedSpans.h.
//
// Threads: one Archive handle belongs to one thread at a time. Two handles (two threads, or two
// programs) may use the same file at once: the file runs in WAL mode with a busy timeout, so a
// writer waits for the other instead of failing.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace tarvik
