// Opening and closing an archive, and the statement layer every other archive file uses.
#include "archive/Archive.h"
#include "archive/FetchedSpans.h"
#include "export/FilePlatform.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "archive/Connection.h"
#include "archive/Schema.h"

namespace tarvik {

namespace fs = std::filesystem;

ArchiveConnection::~ArchiveConnection() {
    // The statements go first; a connection with live statements would not close.
    for (Statement* s : {&statements.findSource, &statements.insertSource, &statements.findStation,
                         &statements.insertStation, &statements.readNextId, &statements.writeNextId,
                         &statements.insertReception, &statements.nearbyKeys, &statements.chainRows,
                         &statements.sameUntimed})
        s->Finalize();
    sqlite3_close_v2(db);
    if (madeWalFiles) RemoveWalFilesMadeByReading(path);
    if (!snapshot.empty()) {
        std::error_code ec;
        fs::remove_all(platform::PathFromText(snapshot).parent_path(), ec);
    }
}

void ArchiveConnectionDeleter::operator()(ArchiveConnection* connection) const { delete connection; }

namespace {

// A path that exists and is not a regular file (a FIFO would block the open), a name the system
// refuses, a file that is not an archive: said before SQLite touches it. Empty when fine; *exists
// and *size tell what is there.
std::string CheckPath(const std::string& path, bool* exists) {
    std::error_code ec;
    const fs::file_status status = fs::status(platform::PathFromText(path), ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return path + ": " + ec.message();
    *exists = fs::exists(status);
    if (!*exists) return {};
    if (fs::is_directory(status)) return path + ": a folder, not an archive";
    if (!fs::is_regular_file(status)) return path + " is not a regular file";
    if (fs::file_size(platform::PathFromText(path), ec) == 0) return path + ": an empty file, not an archive";
    return {};
}

bool LacksWriteBits(const fs::path& path) {
    std::error_code ec;
    const auto perms = fs::status(path, ec).permissions();
    if (ec) return false;
    return (perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) == fs::perms::none;
}

fs::path FolderOf(const std::string& path) {
    const fs::path parent = platform::PathFromText(path).parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// Whether SQLite could change the file and make its -wal and -shm files beside it.
bool Writable(const std::string& path, bool exists) {
    if (LacksWriteBits(FolderOf(path))) return false;
    if (!exists) return true;
    if (LacksWriteBits(platform::PathFromText(path))) return false;
    std::ofstream probe(platform::PathFromText(path), std::ios::binary | std::ios::app);
    return static_cast<bool>(probe);
}

bool ConnectionFor(ArchiveConnection& c, ArchiveAccess access, bool writable, bool hadWal) {
    int flags = SQLITE_OPEN_NOMUTEX;
    std::string name = c.snapshot.empty() ? c.path : c.snapshot;
    if (access == ArchiveAccess::ReadWrite) {
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    } else {
        flags |= SQLITE_OPEN_READONLY;
        // Where no -wal can be made and none is there, nothing can be writing: read the file as
        // it stands.
        if (!writable && !hadWal) {
            flags |= SQLITE_OPEN_URI;
            name = ImmutableUri(c.path);
        }
        c.madeWalFiles = writable && !hadWal;
    }
    if (sqlite3_open_v2(name.c_str(), &c.db, flags, nullptr) != SQLITE_OK) return c.Fail("cannot open");
    sqlite3_busy_timeout(c.db, 30000);
    return true;
}

// A read-only archive with a -wal beside it needs a -shm file beside it too, which SQLite cannot
// make in a read-only folder and would leave behind in a writable one. It is read from a copy of
// both in a folder of its own instead, taken away again when the archive is closed. Empty on
// failure (error set).
std::string SnapshotOf(const std::string& path, std::string& error) {
    std::error_code ec;
    const fs::path folder = fs::temp_directory_path(ec) / ("tarvik-archive-" + std::to_string(std::random_device{}()) +
                                                          std::to_string(fs::file_time_type::clock::now().time_since_epoch().count()));
    const fs::path copy = folder / "archive.sqlite";
    const fs::path from = platform::PathFromText(path);
    if (!ec) fs::create_directories(folder, ec);
    if (!ec) fs::copy_file(from, copy, ec);
    if (!ec) fs::copy_file(platform::PathFromText(path + "-wal"), platform::PathFromText(platform::TextFromPath(copy) + "-wal"), ec);
    if (!ec) return platform::TextFromPath(copy);
    error = path + ": cannot be read (it is read-only and has a -wal file; a copy to read could not be made: " +
            ec.message() + ")";
    fs::remove_all(folder, ec);
    return {};
}

void RemoveUnfinishedArchive(const std::string& path) {
    std::error_code ec;
    if (fs::file_size(platform::PathFromText(path), ec) > 0 && !ec) {
        // Only a file that holds no archive yet: one whose tables were committed stays.
        sqlite3* db = nullptr;
        const bool made = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
                          sqlite3_exec(db, "SELECT 1 FROM receptions LIMIT 1", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close_v2(db);
        if (made) return;
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(platform::PathFromText(path + suffix), ec);
}

// A message about the snapshot, as about the file the user named.
std::string AsAbout(std::string text, const std::string& snapshot, const std::string& path) {
    if (snapshot.empty()) return text;
    for (std::size_t at; (at = text.find(snapshot)) != std::string::npos;) text.replace(at, snapshot.size(), path);
    return text;
}

}  // namespace

ArchiveStatus OpenArchive(Archive& archive, const std::string& path, ArchiveAccess access) {
    CloseArchive(archive);
    bool exists = false;
    if (std::string error = CheckPath(path, &exists); !error.empty()) return {false, error};
    if (!exists && access == ArchiveAccess::ReadOnly) return {false, path + ": no such archive"};
    const bool writable = Writable(path, exists);
    if (access == ArchiveAccess::ReadWrite && !writable) return {false, path + " is read-only"};
    auto c = std::make_unique<ArchiveConnection>();
    c->path = path;
    c->readOnly = access == ArchiveAccess::ReadOnly;
    std::error_code ec;
    const bool hadWal = fs::exists(platform::PathFromText(path + "-wal"), ec);
    if (exists && !writable && hadWal) {
        std::string error;
        c->snapshot = SnapshotOf(path, error);
        if (c->snapshot.empty()) return {false, error};
    }
    const std::string& file = c->snapshot.empty() ? path : c->snapshot;
    if (exists) {
        if (std::string error = CheckExistingArchive(file, writable); !error.empty())
            return {false, AsAbout(error, c->snapshot, path)};
    }
    if (!ConnectionFor(*c, access, writable, hadWal) || !SetUpSchema(*c, !exists, writable) || !PrepareStatements(*c)) {
        const ArchiveStatus failed{false, AsAbout(c->error, c->snapshot, path)};
        c.reset();
        // A file this call made and could not make an archive of (a full disk) would be refused by
        // every later run as "an empty file": it goes again.
        if (!exists) RemoveUnfinishedArchive(path);
        return failed;
    }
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
    c.ClearError();
    Statement s;
    if (s.Prepare(c, "INSERT INTO fetched_spans(server, norad, start_ms, end_ms) VALUES(?1, ?2, ?3, ?4)", false))
        s.Bind(1, serverUrl).Bind(2, noradId).Bind(3, startMs).Bind(4, endMs).Run();
    return {!c.failed(), c.error};
}

std::vector<FetchedSpan> FetchedSpans(Archive& archive, const std::string& serverUrl, int noradId,
                                      ArchiveStatus* status) {
    std::vector<FetchedSpan> spans;
    ArchiveStatus result{false, "no archive open"};
    if (archive.IsOpen()) {
        ArchiveConnection& c = *archive.connection;
        c.ClearError();
        Statement s;
        if (s.Prepare(c, "SELECT start_ms, end_ms FROM fetched_spans WHERE server = ?1 AND norad = ?2 "
                         "ORDER BY start_ms, end_ms", false)) {
            s.Bind(1, serverUrl).Bind(2, noradId);
            while (s.Next()) spans.push_back({s.Int(0), s.Int(1)});
        }
        result = {!c.failed(), c.error};
    }
    if (status) *status = result;
    return spans;
}

}  // namespace tarvik
