#pragma once
// The inside of an archive handle, shared by the archive's source files only.
//
// Errors: the first SQLite call that fails records its message on the connection at once (before
// a rollback or another call can replace it); later calls see `failed()` and do nothing more.
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "archive/Archive.h"

namespace tarvik {

struct ArchiveConnection;

// A prepared statement; binds by position from 1, finalized with its owner.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { Finalize(); }

    bool Prepare(ArchiveConnection& c, const char* sql, bool persistent = true);
    void Finalize() {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, const std::string& text);
    Statement& Bind(int index, std::span<const std::uint8_t> blob);
    Statement& Bind(int index, const std::optional<std::int64_t>& value);  // NULL when empty
    Statement& BindNull(int index);

    // One step: true with a row to read; false when done or after an error (recorded).
    bool Next();
    // Runs to the end and resets; false after an error (recorded).
    bool Run();
    // The first column of the first row, or nullopt (no row, NULL, or an error); resets.
    std::optional<std::int64_t> Integer();
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::optional<std::int64_t> OptionalInt(int column) const {
        return IsNull(column) ? std::nullopt : std::optional<std::int64_t>(Int(column));
    }
    std::span<const std::uint8_t> Blob(int column) const {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
        return {data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
    }
    std::string Text(int column) const {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }

private:
    ArchiveConnection* c_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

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
    // Records a failure of a statement that knows it failed.
    bool Exec(const char* sql);
    void ClearError() { error.clear(); }
    ~ArchiveConnection();
};

// A write transaction; rolled back unless committed. Begin IMMEDIATE takes the write lock at once,
// so a busy archive is waited for here and not half-way through.
class Transaction {
public:
    explicit Transaction(ArchiveConnection& c) : c_(c) { open_ = c_.Exec("BEGIN IMMEDIATE"); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction() {
        if (open_) sqlite3_exec(c_.db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool Commit() {
        if (!open_ || c_.failed()) return false;
        open_ = false;
        if (c_.Exec("COMMIT")) return true;
        sqlite3_exec(c_.db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

private:
    ArchiveConnection& c_;
    bool open_ = false;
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
