#pragma once
// The inside of an archive handle, shared by the archive's source files only.
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "archive/Archive.h"

namespace tarvik {

// A prepared statement, finalized with its owner.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

struct ArchiveConnection {
    sqlite3* db = nullptr;
    std::string path;
    // Prepared once, used for every reception of every batch.
    Statement findSource, insertSource, findStation, insertStation, findTransmission, insertTransmission,
        moveTransmissionEarlier, deleteTransmission, insertReception, readNextId, writeNextId, loadNearby, readFrame, earliestLate, moveLate;
    std::int64_t nextTransmission = 0;  // the id the next transmission gets, within a batch
    // A batch near more transmissions than this asks the database for each reception instead of
    // holding them all.
    std::int64_t mostNearby = 200000;
    // Ids known to be committed; dropped when a batch is rolled back.
    std::map<std::pair<int, std::string>, std::int64_t> sourceIds;
    std::map<std::string, std::int64_t> stationIds;
    const std::pair<const std::pair<int, std::string>, std::int64_t>* lastSource = nullptr;
    const std::pair<const std::string, std::int64_t>* lastStation = nullptr;
    ~ArchiveConnection();
};

// Drops the ids known (after a rollback they may name rows that are gone).
inline void ForgetNames(ArchiveConnection& c) {
    c.lastSource = nullptr;
    c.lastStation = nullptr;
    c.sourceIds.clear();
    c.stationIds.clear();
}

// "<path>: <SQLite's message>".
std::string ArchiveError(const ArchiveConnection& c, const std::string& what = {});
// Prepares sql into s; false with the message in *error.
bool Prepare(ArchiveConnection& c, Statement& s, const char* sql, std::string* error);
bool Exec(ArchiveConnection& c, const char* sql, std::string* error);

// Binds an optional integer (NULL when empty).
void BindOptional(sqlite3_stmt* s, int index, const std::optional<std::int64_t>& value);

}  // namespace tarvik
