#pragma once
// The inside of an archive handle, shared by the archive's source files only. Every SQLite call
// goes through the statement layer (archive/Statement.h).
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "archive/Archive.h"
#include "archive/Statement.h"

namespace tarvik {

// The statements used for every reception, prepared once per handle.
struct Statements {
    Statement findSource, insertSource, findStation, insertStation, readNextId, writeNextId, insertReception,
        nearbyKeys, chainRows, sameUntimed;
};

struct ArchiveConnection {
    sqlite3* db = nullptr;
    std::string path;
    bool readOnly = false;
    std::string error;  // the first failure's text, "" while all is well
    Statements statements;
    // A batch near more stored receptions than this asks the database per frame instead of
    // holding their keys in memory.
    std::int64_t mostNearby = 200000;
    // Ids known to be committed; dropped when a batch is rolled back.
    std::map<std::pair<int, std::string>, std::int64_t> sourceIds;
    std::map<std::string, std::int64_t> stationIds;
    // -wal and -shm files this handle made by reading, removed again when it closes.
    bool madeWalFiles = false;
    // The copy read instead of path (a read-only archive with a -wal), in a folder of its own that
    // goes when the handle closes; empty when path itself is read.
    std::string snapshot;

    bool failed() const { return !error.empty(); }
    // Records SQLite's current message (the first failure only) and returns false.
    bool Fail(const std::string& what = {});
    // Runs sql (one or more statements); false after a failure (recorded).
    bool Exec(const char* sql);
    // The first column of sql's first row (a pragma, a count); nothing after a failure (recorded)
    // or for no row.
    std::optional<std::int64_t> Value(const char* sql);
    void ClearError() { error.clear(); }
    ~ArchiveConnection();
};

// The archive's connection, its last failure forgotten; nullptr (and status saying so) when the
// archive is not open.
inline ArchiveConnection* Connected(Archive& archive, ArchiveStatus& status) {
    if (!archive.IsOpen()) {
        status = {false, "no archive open"};
        return nullptr;
    }
    archive.connection->ClearError();
    return archive.connection.get();
}

// Drops the ids known (after a rollback they may name rows that are gone).
inline void ForgetNames(ArchiveConnection& c) {
    c.sourceIds.clear();
    c.stationIds.clear();
}

// Prepares the statements of Statements; false after a failure (recorded).
bool PrepareStatements(ArchiveConnection& c);

// A 64-bit hash of the AX.25 bytes, the same on every machine.
std::int64_t FrameHash(std::span<const std::uint8_t> bytes);

// What one stored reception holds, as its checksum covers it.
struct ReceptionFields {
    std::int64_t sortMs = 0;
    std::optional<std::int64_t> receivedMs;
    std::int64_t source = 0, position = 0, station = 0, hash = 0, command = 0;
    std::span<const std::uint8_t> metadata, frame;
};
// Written with every reception and checked whenever one is read: SQLite checks a file's structure,
// not what its rows hold, so a flipped bit in a frame would otherwise decode as if received.
std::int64_t ReceptionChecksum(const ReceptionFields& row);

}  // namespace tarvik
