#include "archive/Schema.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "export/FilePlatform.h"

namespace tarvik {

namespace fs = std::filesystem;

namespace {

// "TRVK": tells this program's archives from other SQLite files.
constexpr int kApplicationId = 0x5452564B;

// Receptions lie in receive-time order, so that decoding reads them front to back and adding finds
// the few near a frame side by side; each keeps its own bytes (a station's copy of the frame), so
// that the transmissions they make are worked out from them whenever the archive is read and
// never depend on the order they came in. No index beside them: adding writes each row once, and
// forgetting, which is rare, reads the table through.
const char* const kTables = R"sql(
CREATE TABLE sources(id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, name TEXT NOT NULL, UNIQUE(kind, name));
CREATE TABLE stations(id INTEGER PRIMARY KEY, call TEXT NOT NULL UNIQUE);
CREATE TABLE counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL);
CREATE TABLE fetched_spans(server TEXT NOT NULL, norad INTEGER NOT NULL, start_ms INTEGER NOT NULL,
  end_ms INTEGER NOT NULL);
CREATE INDEX fetched_spans_by_satellite ON fetched_spans(server, norad, start_ms);
)sql";

const char* const kReceptions = R"sql(
CREATE TABLE receptions_new(sort_ms INTEGER NOT NULL, id INTEGER NOT NULL, source INTEGER NOT NULL,
  position INTEGER NOT NULL, station INTEGER NOT NULL, received_ms INTEGER, hash INTEGER NOT NULL,
  command INTEGER NOT NULL, metadata BLOB, frame BLOB NOT NULL, checksum INTEGER,
  PRIMARY KEY(sort_ms, id)) WITHOUT ROWID;
)sql";

const char* const kReceptionsDone = R"sql(
ALTER TABLE receptions_new RENAME TO receptions;
DELETE FROM counters;
INSERT INTO counters SELECT 'next_reception', coalesce(max(id), 0) + 1 FROM receptions;
)sql";

// Version 1 kept one row per transmission, grouped when each frame was added: its receptions
// become rows of their own with the transmission's bytes, and are grouped again when read.
const char* const kFromVersion1 = R"sql(
INSERT INTO receptions_new(sort_ms, id, source, position, station, received_ms, hash, command, metadata, frame)
  SELECT coalesce(r.received_ms, t.first_ms), row_number() OVER (ORDER BY t.first_ms, t.id, r.source, r.position),
         r.source, r.position, r.station, r.received_ms, tarvik_frame_hash(t.frame), r.command, r.metadata, t.frame
  FROM receptions r JOIN transmissions t ON t.id = r.transmission;
DROP TABLE receptions;
DROP TABLE transmissions;
)sql";

// Version 2 had no checksum: every row gets the one of what it holds now.
const char* const kAddChecksums = R"sql(
ALTER TABLE receptions ADD COLUMN checksum INTEGER;
)sql";
const char* const kFillChecksums = R"sql(
UPDATE receptions SET checksum = tarvik_reception_checksum(sort_ms, received_ms, source, position, station, hash,
  command, metadata, frame);
)sql";

std::uint32_t BigEndian(const unsigned char* p, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// The header's own account of the file's length against the file: a file cut short is damaged.
// Skipped while a -wal file is there (its pages may still be on their way into the file).
std::string CheckHeader(const std::string& path) {
    std::ifstream in(platform::PathFromText(path), std::ios::binary);
    std::array<unsigned char, 100> h{};
    in.read(reinterpret_cast<char*>(h.data()), h.size());
    if (in.gcount() < 100 || std::string(reinterpret_cast<const char*>(h.data()), 16) != std::string("SQLite format 3\0", 16))
        return path + ": not a Tarvik archive (file is not a database)";
    std::error_code ec;
    if (fs::exists(platform::PathFromText(path + "-wal"), ec)) return {};
    const std::uint32_t pageSize = BigEndian(&h[16], 2) == 1 ? 65536 : BigEndian(&h[16], 2);
    const std::uint32_t pages = BigEndian(&h[28], 4);
    const bool countValid = BigEndian(&h[92], 4) == BigEndian(&h[24], 4);
    const auto size = fs::file_size(platform::PathFromText(path), ec);
    const std::uint64_t expected = static_cast<std::uint64_t>(pageSize) * pages;
    // An archive copied or moved without its -wal file is the usual cause: its last pages are there.
    if (countValid && !ec && size < expected)
        return path + ": the file ends after " + std::to_string(size) + " bytes, its header counts " +
               std::to_string(expected) + ". If it was copied or moved, its -wal file may have stayed behind: put it " +
               "beside it as " + platform::TextFromPath(platform::PathFromText(path + "-wal").filename()) +
               " and open it again. Otherwise the archive is damaged; to save what is readable: sqlite3 '" + path +
               "' .recover | sqlite3 recovered.sqlite";
    return {};
}

void FrameHashFunction(sqlite3_context* context, int, sqlite3_value** values) {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_value_blob(values[0]));
    const auto size = static_cast<std::size_t>(sqlite3_value_bytes(values[0]));
    sqlite3_result_int64(context, FrameHash(std::span<const std::uint8_t>(data, size)));
}

bool CreateTables(ArchiveConnection& c) {
    Transaction t(c);
    // Another program may have created them between our check and this transaction.
    const auto app = c.Value("PRAGMA application_id");
    if (app && *app == kApplicationId) return t.Commit();
    const std::string version = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                                "; PRAGMA user_version = " + std::to_string(kArchiveSchemaVersion) + ";";
    c.Exec(kTables) && c.Exec(kReceptions) && c.Exec(kReceptionsDone) && c.Exec(version.c_str());
    return t.Commit();
}

void ReceptionChecksumFunction(sqlite3_context* context, int, sqlite3_value** values) {
    const auto blob = [&](int i) {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_value_blob(values[i]));
        return std::span<const std::uint8_t>(data, static_cast<std::size_t>(sqlite3_value_bytes(values[i])));
    };
    const auto integer = [&](int i) { return static_cast<std::int64_t>(sqlite3_value_int64(values[i])); };
    const std::optional<std::int64_t> received =
        sqlite3_value_type(values[1]) == SQLITE_NULL ? std::nullopt : std::optional<std::int64_t>(integer(1));
    const ReceptionFields row{integer(0), received, integer(2), integer(3), integer(4), integer(5), integer(6), blob(7), blob(8)};
    sqlite3_result_int64(context, ReceptionChecksum(row));
}

bool RegisterFunction(ArchiveConnection& c, const char* name, int arguments,
                      void (*function)(sqlite3_context*, int, sqlite3_value**)) {
    if (sqlite3_create_function(c.db, name, arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, function, nullptr,
                                nullptr) == SQLITE_OK)
        return true;
    return c.Fail(std::string("cannot bring the archive up to date (") + name + ")");
}

bool Migrate(ArchiveConnection& c) {
    Transaction t(c);
    const auto version = c.Value("PRAGMA user_version");
    if (!version || *version >= kArchiveSchemaVersion) return t.Commit();  // done by another program meanwhile
    if (!RegisterFunction(c, "tarvik_frame_hash", 1, FrameHashFunction) ||
        !RegisterFunction(c, "tarvik_reception_checksum", 9, ReceptionChecksumFunction))
        return false;
    const std::string done = "PRAGMA user_version = " + std::to_string(kArchiveSchemaVersion) + ";";
    const bool tables = *version == 1 ? c.Exec(kReceptions) && c.Exec(kFromVersion1) && c.Exec(kReceptionsDone)
                                      : c.Exec(kAddChecksums);
    tables && c.Exec(kFillChecksums) && c.Exec(done.c_str());
    return t.Commit();
}

}  // namespace

std::string DamagedArchiveText(const std::string& path, const std::string& message) {
    return message + "; the archive is damaged. To save what is readable: sqlite3 '" + path +
           "' .recover | sqlite3 recovered.sqlite";
}

std::string ImmutableUri(const std::string& path) {
    std::string uri = "file:";
    for (const char ch : path) {
        if (ch == '?' || ch == '#' || ch == '%') {
            static const char* const kHex = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[static_cast<unsigned char>(ch) >> 4];
            uri += kHex[static_cast<unsigned char>(ch) & 15];
        } else {
            uri += ch == '\\' ? '/' : ch;
        }
    }
    return uri + "?immutable=1";
}

void RemoveWalFilesMadeByReading(const std::string& path) {
    // The last connection to close takes the files away; one that may write, opened and closed
    // after a read, is that connection unless another program still has the file open.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
}

std::string CheckExistingArchive(const std::string& path, bool writable) {
    if (std::string error = CheckHeader(path); !error.empty()) return error;
    std::error_code ec;
    const bool hadWal = fs::exists(platform::PathFromText(path + "-wal"), ec),
               hadShm = fs::exists(platform::PathFromText(path + "-shm"), ec);
    sqlite3* db = nullptr;
    // Where nothing can be writing (a read-only file or folder, no -wal), the file is read as it
    // stands, which makes no -wal or -shm beside it.
    const bool asItStands = !writable && !hadWal;
    const int rc = asItStands ? sqlite3_open_v2(ImmutableUri(path).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
                              : sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string error;
    // Another program may be adding (or ending) at this moment: wait for it as every handle does.
    sqlite3_busy_timeout(db, 30000);
    if (rc != SQLITE_OK) {
        error = path + ": cannot be opened as an archive (" + sqlite3_errstr(rc) + ")";
    } else {
        // The file's own connection for the reads, not closed by it (closed below either way).
        ArchiveConnection probe;
        probe.db = db;
        probe.path = path;
        const auto app = probe.Value("PRAGMA application_id");
        const auto version = probe.Value("PRAGMA user_version");
        const auto tables = probe.Value("SELECT count(*) FROM sqlite_schema");
        if (!app || !version || !tables) {
            error = path + ": not a Tarvik archive (" + sqlite3_errmsg(db) + ")";
            if ((sqlite3_errcode(db) & 0xFF) == SQLITE_CORRUPT) error = DamagedArchiveText(path, error);
        } else if (*app == 0 && *version == 0 && *tables == 0) {
            // An SQLite file without tables: it becomes an archive.
        } else if (*app != kApplicationId) {
            error = path + ": an SQLite database of another program, not a Tarvik archive";
        } else if (*version > kArchiveSchemaVersion) {
            error = path + ": an archive of a newer version (" + std::to_string(*version) +
                    ") than this program reads (" + std::to_string(kArchiveSchemaVersion) + "); left as it is";
        } else if (*version < kArchiveSchemaVersion && !writable) {
            error = path + ": an archive of an older version (" + std::to_string(*version) +
                    "), which is read-only here; open it once where it can be written to bring it up to date";
        } else if (!probe.Value(*version == 1 ? "SELECT count(*) FROM (SELECT 1 FROM transmissions LIMIT 1)"
                                              : "SELECT count(*) FROM (SELECT 1 FROM receptions LIMIT 1)")) {
            error = DamagedArchiveText(path, path + ": " + sqlite3_errmsg(db));
        }
        probe.db = nullptr;
    }
    sqlite3_close_v2(db);
    // A file is left as it was found, without files beside it. Where it can be written, another
    // program may be using them: SQLite takes them away only when none is.
    if (!hadWal && writable) {
        RemoveWalFilesMadeByReading(path);
    } else if (!writable) {
        if (!hadWal) fs::remove(platform::PathFromText(path + "-wal"), ec);
        if (!hadShm) fs::remove(platform::PathFromText(path + "-shm"), ec);
    }
    return error;
}

bool SetUpSchema(ArchiveConnection& c, bool created, bool writable) {
    const bool write = !c.readOnly;
    if (write) {
        // Large pages: a capture is added in large batches and read front to back, so fewer and
        // larger writes and reads; set before the first table, as it can only be then.
        if (created || !c.Value("SELECT count(*) FROM sqlite_schema").value_or(1))
            c.Exec("PRAGMA page_size = 16384");
        // WAL lets the window and the batch decoder use one file at once; NORMAL loses no
        // committed batch to a killed process.
        c.Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL");
        const auto app = c.Value("PRAGMA application_id");
        if (!c.failed() && app.value_or(0) != kApplicationId) CreateTables(c);
    }
    const auto version = c.Value("PRAGMA user_version");
    if (!c.failed() && version.value_or(kArchiveSchemaVersion) < kArchiveSchemaVersion) {
        if (write) {
            Migrate(c);
        } else if (writable) {
            ArchiveConnection migrating;
            migrating.path = c.path;
            if (sqlite3_open_v2(c.path.c_str(), &migrating.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
                migrating.Fail("cannot open");
            sqlite3_busy_timeout(migrating.db, 30000);
            if (!migrating.failed()) Migrate(migrating);
            if (migrating.failed()) c.error = migrating.error;
        }
    }
    // Adding keeps the pages of the recent part of the table at hand; reading goes front to back
    // and only ever needs a few pages, so a small cache is reused instead of growing page by page.
    c.Exec(write ? "PRAGMA cache_size = -32768" : "PRAGMA cache_size = -1024");
    return !c.failed();
}

bool PrepareStatements(ArchiveConnection& c) {
    Statements& s = c.statements;
    return s.findSource.Prepare(c, "SELECT id FROM sources WHERE kind = ?1 AND name = ?2") &&
           s.insertSource.Prepare(c, "INSERT INTO sources(kind, name) VALUES(?1, ?2)") &&
           s.findStation.Prepare(c, "SELECT id FROM stations WHERE call = ?1") &&
           s.insertStation.Prepare(c, "INSERT INTO stations(call) VALUES(?1)") &&
           s.readNextId.Prepare(c, "SELECT value FROM counters WHERE name = 'next_reception'") &&
           s.writeNextId.Prepare(c, "UPDATE counters SET value = ?1 WHERE name = 'next_reception'") &&
           s.insertReception.Prepare(c, "INSERT INTO receptions(sort_ms, id, source, position, station, received_ms, "
                                        "hash, command, metadata, frame, checksum) "
                                        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)") &&
           s.nearbyKeys.Prepare(c, "SELECT hash, received_ms FROM receptions WHERE sort_ms >= ?1 AND sort_ms <= ?2 "
                                   "AND received_ms IS NOT NULL LIMIT ?3") &&
           s.chainRows.Prepare(c, "SELECT sort_ms, id, received_ms, station, source, position, frame, metadata, "
                                  "(SELECT kind FROM sources WHERE sources.id = receptions.source) FROM receptions "
                                  "WHERE sort_ms >= ?1 AND sort_ms <= ?2 AND hash = ?3 AND received_ms IS NOT NULL") &&
           s.sameUntimed.Prepare(c, "SELECT count(*) FROM receptions WHERE sort_ms = ?5 AND source = ?1 AND "
                                    "position = ?2 AND received_ms IS NULL AND hash = ?3 AND frame = ?4");
}

namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;

std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ULL;
    return x ^ (x >> 29);
}

}  // namespace

std::int64_t ReceptionChecksum(const ReceptionFields& row) {
    std::uint64_t h = static_cast<std::uint64_t>(FrameHash(row.frame));
    const auto take = [&](std::uint64_t value) { h = (h ^ Mix(value)) * kMultiplier; };
    take(static_cast<std::uint64_t>(FrameHash(row.metadata)));
    // A missing receive time differs from every time, 0 included.
    take(row.receivedMs ? static_cast<std::uint64_t>(*row.receivedMs) : 0x8000000000000001ULL);
    take(row.receivedMs ? 1 : 0);
    for (const std::int64_t v : {row.sortMs, row.source, row.position, row.station, row.hash, row.command})
        take(static_cast<std::uint64_t>(v));
    return static_cast<std::int64_t>(Mix(h));
}

std::int64_t FrameHash(std::span<const std::uint8_t> bytes) {
    const auto mix = Mix;
    std::uint64_t h = bytes.size() * kMultiplier;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word = 0;
        for (int k = 7; k >= 0; --k) word = (word << 8) | bytes[i + static_cast<std::size_t>(k)];
        h = (h ^ mix(word)) * kMultiplier;
    }
    std::uint64_t tail = 0;
    for (std::size_t k = bytes.size(); k-- > i;) tail = (tail << 8) | bytes[k];
    h = (h ^ mix(tail)) * kMultiplier;
    return static_cast<std::int64_t>(mix(h));
}

}  // namespace tarvik
