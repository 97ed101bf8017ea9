#include "archive/Archive.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "archive/Connection.h"

namespace tarvik {

namespace {

// "TRVK": tells this program's archives from other SQLite files.
constexpr int kApplicationId = 0x5452564B;

// Transmissions lie in receive-time order: decoding a span reads them front to back, and adding
// finds the few within a reception's window side by side, the hash beside each. Receptions lie
// together with their transmission's others (decoding reads them in one step) and are found by
// their source and position (adding, forgetting).
const char* const kSchema = R"sql(
CREATE TABLE sources(id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, name TEXT NOT NULL, UNIQUE(kind, name));
CREATE TABLE stations(id INTEGER PRIMARY KEY, call TEXT NOT NULL UNIQUE);
CREATE TABLE counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL);
INSERT INTO counters VALUES('next_transmission', 1);
CREATE TABLE transmissions(first_ms INTEGER NOT NULL, id INTEGER NOT NULL, hash INTEGER, frame BLOB NOT NULL,
  PRIMARY KEY(first_ms, id)) WITHOUT ROWID;
CREATE TABLE receptions(transmission INTEGER NOT NULL, source INTEGER NOT NULL, position INTEGER NOT NULL,
  station INTEGER NOT NULL, received_ms INTEGER, command INTEGER NOT NULL, metadata BLOB,
  PRIMARY KEY(transmission, source, position)) WITHOUT ROWID;
CREATE UNIQUE INDEX receptions_by_source ON receptions(source, position);
CREATE TABLE fetched_spans(server TEXT NOT NULL, norad INTEGER NOT NULL, start_ms INTEGER NOT NULL,
  end_ms INTEGER NOT NULL);
CREATE INDEX fetched_spans_by_satellite ON fetched_spans(server, norad, start_ms);
)sql";


// Reads one integer pragma; nullopt when the file cannot be read as a database.
std::optional<std::int64_t> PragmaValue(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return std::nullopt;
    std::optional<std::int64_t> value;
    if (sqlite3_step(s) == SQLITE_ROW) value = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return value;
}

// Looks at an existing file without writing to it; an empty error when it is an archive this
// build can use (or an empty file, which becomes one).
std::string CheckExisting(const std::string& path, bool* empty) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string error;
    if (rc != SQLITE_OK) {
        error = path + ": cannot be opened as an archive (" + sqlite3_errstr(rc) + ")";
    } else {
        const auto app = PragmaValue(db, "PRAGMA application_id");
        const auto version = PragmaValue(db, "PRAGMA user_version");
        const auto tables = PragmaValue(db, "SELECT count(*) FROM sqlite_schema");
        if (!app || !version || !tables) {
            error = path + ": not a Tarvik archive (" + sqlite3_errmsg(db) + ")";
        } else if (*app == 0 && *version == 0 && *tables == 0) {
            *empty = true;
        } else if (*app != kApplicationId) {
            error = path + ": an SQLite database of another program, not a Tarvik archive";
        } else if (*version > kArchiveSchemaVersion) {
            error = path + ": an archive of a newer version (" + std::to_string(*version) +
                    ") than this program reads (" + std::to_string(kArchiveSchemaVersion) + "); left as it is";
        } else {
            const auto check = PragmaValue(db, "SELECT count(*) FROM (SELECT 1 FROM transmissions LIMIT 1)");
            if (!check) error = path + ": a damaged archive (" + sqlite3_errmsg(db) + ")";
        }
    }
    sqlite3_close(db);
    return error;
}

bool CreateSchema(ArchiveConnection& c, std::string* error) {
    if (!Exec(c, "BEGIN IMMEDIATE", error)) return false;
    // Another program may have created it between our check and this transaction.
    const auto app = PragmaValue(c.db, "PRAGMA application_id");
    if (app && *app == kApplicationId) return Exec(c, "COMMIT", error);
    const std::string pragmas = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                                "; PRAGMA user_version = " + std::to_string(kArchiveSchemaVersion) + ";";
    if (!Exec(c, kSchema, error) || !Exec(c, pragmas.c_str(), error)) {
        Exec(c, "ROLLBACK", nullptr);
        return false;
    }
    return Exec(c, "COMMIT", error);
}

bool PrepareAll(ArchiveConnection& c, std::string* e) {
    return Prepare(c, c.findSource, "SELECT id FROM sources WHERE kind = ?1 AND name = ?2", e) &&
           Prepare(c, c.insertSource, "INSERT INTO sources(kind, name) VALUES(?1, ?2)", e) &&
           Prepare(c, c.findStation, "SELECT id FROM stations WHERE call = ?1", e) &&
           Prepare(c, c.insertStation, "INSERT INTO stations(call) VALUES(?1)", e) &&
           Prepare(c, c.findTransmission,
                   "SELECT id, first_ms FROM transmissions WHERE first_ms > ?2 - ?3 AND first_ms < ?2 + ?3 AND hash = ?1",
                   e) &&
           Prepare(c, c.insertTransmission,
                   "INSERT INTO transmissions(first_ms, hash, frame, id) VALUES(?1, ?2, ?3, ?4)", e) &&
           Prepare(c, c.moveTransmissionEarlier, "UPDATE transmissions SET first_ms = ?3 WHERE first_ms = ?2 AND id = ?1",
                   e) &&
           Prepare(c, c.deleteTransmission, "DELETE FROM transmissions WHERE first_ms = ?2 AND id = ?1", e) &&
           Prepare(c, c.readNextId, "SELECT value FROM counters WHERE name = 'next_transmission'", e) &&
           Prepare(c, c.writeNextId, "UPDATE counters SET value = ?1 WHERE name = 'next_transmission'", e) &&
           Prepare(c, c.earliestLate,
                   "SELECT min(received_ms) FROM receptions WHERE transmission = ?1 AND received_ms >= ?2", e) &&
           Prepare(c, c.moveLate,
                   "UPDATE receptions SET transmission = ?3 WHERE transmission = ?1 AND received_ms >= ?2", e) &&
           Prepare(c, c.readFrame, "SELECT frame FROM transmissions WHERE first_ms = ?2 AND id = ?1", e) &&
           Prepare(c, c.loadNearby,
                   "SELECT hash, id, first_ms, frame FROM transmissions WHERE first_ms > ?1 AND first_ms < ?2 AND "
                   "hash IS NOT NULL LIMIT ?3",
                   e) &&
           Prepare(c, c.insertReception,
                   "INSERT INTO receptions(source, position, transmission, station, received_ms, command, metadata) "
                   "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT DO NOTHING",
                   e);
}

}  // namespace

ArchiveConnection::~ArchiveConnection() {
    // The statements go first; a connection with live statements would not close.
    for (Statement* s : {&findSource, &insertSource, &findStation, &insertStation, &findTransmission,
                         &insertTransmission, &moveTransmissionEarlier, &deleteTransmission, &insertReception,
                         &readNextId, &writeNextId, &loadNearby, &readFrame, &earliestLate,
                         &moveLate}) {
        sqlite3_finalize(s->stmt);
        s->stmt = nullptr;
    }
    sqlite3_close_v2(db);
}

void ArchiveConnectionDeleter::operator()(ArchiveConnection* connection) const { delete connection; }

std::string ArchiveError(const ArchiveConnection& c, const std::string& what) {
    std::string text = c.path + ": ";
    if (!what.empty()) text += what + ": ";
    return text + (c.db ? sqlite3_errmsg(c.db) : "not open");
}

bool Prepare(ArchiveConnection& c, Statement& s, const char* sql, std::string* error) {
    if (sqlite3_prepare_v3(c.db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s.stmt, nullptr) == SQLITE_OK) return true;
    if (error) *error = ArchiveError(c);
    return false;
}

bool Exec(ArchiveConnection& c, const char* sql, std::string* error) {
    if (sqlite3_exec(c.db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    if (error) *error = ArchiveError(c);
    return false;
}

void BindOptional(sqlite3_stmt* s, int index, const std::optional<std::int64_t>& value) {
    if (value) sqlite3_bind_int64(s, index, *value);
    else sqlite3_bind_null(s, index);
}

ArchiveStatus OpenArchive(Archive& archive, const std::string& path, ArchiveAccess access) {
    CloseArchive(archive);
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    if (std::filesystem::is_directory(path, ec)) return {false, path + ": a folder, not an archive"};
    if (!exists && access == ArchiveAccess::ReadOnly) return {false, path + ": no such archive"};
    bool empty = !exists;
    if (exists && std::filesystem::file_size(path, ec) == 0) empty = true;
    else if (exists) {
        if (std::string error = CheckExisting(path, &empty); !error.empty()) return {false, error};
    }
    if (empty && access == ArchiveAccess::ReadOnly) return {false, path + ": an empty file, not an archive"};

    auto c = std::make_unique<ArchiveConnection>();
    c->path = path;
    // A handle belongs to one thread at a time, so SQLite need not lock around every call.
    const int flags = SQLITE_OPEN_NOMUTEX | (access == ArchiveAccess::ReadOnly ? SQLITE_OPEN_READONLY
                                                                                : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (sqlite3_open_v2(path.c_str(), &c->db, flags, nullptr) != SQLITE_OK) return {false, ArchiveError(*c, "cannot open")};
    sqlite3_busy_timeout(c->db, 30000);
    std::string error;
    if (access == ArchiveAccess::ReadWrite) {
        // WAL lets the window and the batch decoder use one file at once; NORMAL loses no committed
        // batch to a killed process.
        // Large pages: a capture is added in large batches and read front to back, so fewer and
        // larger writes and reads; set before the first table, as it can only be then.
        if (empty && !Exec(*c, "PRAGMA page_size = 16384", &error)) return {false, error};
        if (!Exec(*c, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", &error)) return {false, error};
        if (empty && !CreateSchema(*c, &error)) return {false, error};
    }
    // Adding keeps the pages of the recent part of the tables at hand; reading goes front to back
    // and only ever needs a few pages, so a small cache is reused instead of growing page by page.
    Exec(*c, access == ArchiveAccess::ReadWrite ? "PRAGMA cache_size = -32768" : "PRAGMA cache_size = -1024", nullptr);
    if (!PrepareAll(*c, &error)) return {false, error};
    archive.path = path;
    archive.connection.reset(c.release());
    return {};
}

void CloseArchive(Archive& archive) {
    archive.connection.reset();
    archive.path.clear();
}

std::string StationCallsign(const std::string& observer) {
    std::string call;
    for (char ch : observer) {
        if (ch == '-' || ch == ' ' || ch == '/') break;
        call += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    return call;
}

ArchiveStatus RecordFetchedSpan(Archive& archive, const std::string& serverUrl, int noradId, std::int64_t startMs,
                                std::int64_t endMs) {
    if (!archive.IsOpen()) return {false, "no archive open"};
    ArchiveConnection& c = *archive.connection;
    Statement s;
    std::string error;
    if (!Prepare(c, s, "INSERT INTO fetched_spans(server, norad, start_ms, end_ms) VALUES(?1, ?2, ?3, ?4)", &error))
        return {false, error};
    sqlite3_bind_text(s.stmt, 1, serverUrl.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(s.stmt, 2, noradId);
    sqlite3_bind_int64(s.stmt, 3, startMs);
    sqlite3_bind_int64(s.stmt, 4, endMs);
    if (sqlite3_step(s.stmt) != SQLITE_DONE) return {false, ArchiveError(c, "cannot record the fetched span")};
    return {};
}

std::vector<FetchedSpan> FetchedSpans(Archive& archive, const std::string& serverUrl, int noradId,
                                      ArchiveStatus* status) {
    std::vector<FetchedSpan> spans;
    ArchiveStatus result;
    if (!archive.IsOpen()) {
        result = {false, "no archive open"};
    } else {
        ArchiveConnection& c = *archive.connection;
        Statement s;
        std::string error;
        if (!Prepare(c, s,
                     "SELECT start_ms, end_ms FROM fetched_spans WHERE server = ?1 AND norad = ?2 "
                     "ORDER BY start_ms, end_ms",
                     &error)) {
            result = {false, error};
        } else {
            sqlite3_bind_text(s.stmt, 1, serverUrl.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s.stmt, 2, noradId);
            int rc;
            while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW)
                spans.push_back({sqlite3_column_int64(s.stmt, 0), sqlite3_column_int64(s.stmt, 1)});
            if (rc != SQLITE_DONE) result = {false, ArchiveError(c)};
        }
    }
    if (status) *status = result;
    return spans;
}

}  // namespace tarvik
