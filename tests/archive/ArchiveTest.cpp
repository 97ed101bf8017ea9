// The station archive: what it keeps, what it merges, what it gives back, and how it fails.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "FrameBuilder.h"
#include "ArchiveFixtures.h"
#include "ScratchFolder.h"
#include "archive/Archive.h"
#include "archive/Adding.h"
#include "archive/ArchiveDecode.h"
#include "archive/Contents.h"
#include "archive/FetchedSpans.h"
#include "archive/Forget.h"
#include "archive/Connection.h"
#include "decode/Decoder.h"
#include "input/Readers.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif
#ifdef __linux__
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

// The optional is dereferenced unchecked, so the test depends on this text parsing. Times below
// are milliseconds added to this value: kNoon + 8000 is 8 s later.
const std::int64_t kNoon = *ParseUtcTime("2026-12-01T12:00:00Z");

std::string Sample() { return testing::SampleCapture(); }

Archive OpenNew(const fs::path& path) { return testing::OpenNewArchive(path); }

// The frame's bytes depend only on `text`, so equal text gives byte-equal frames, which is what
// the merging tests compare. A nullopt `ms` gives a reception with no receive time. `position`
// keeps receptions of one source apart.
Reception At(std::optional<std::int64_t> ms, const std::string& text, const std::string& station,
             const std::string& source, std::int64_t position) {
    Reception r;
    const Bytes frame = test::Ax25("OTHER", 0, test::TextBytes(text));
    r.ax25 = frame;
    r.receivedMs = ms;
    r.station = station;
    r.sourceName = source;
    r.position = position;
    return r;
}

// A summary that failed is reported as a non-fatal test failure, and it is still returned so the
// caller's checks can run.
ArchiveSummary Summary(Archive& archive, const ArchiveSpan& span = {}) {
    const ArchiveSummary s = SummarizeArchive(archive, span);
    EXPECT_TRUE(s.status.ok) << s.status.error;
    return s;
}

// The stores every output is written from, as text.
struct Outputs {
    std::string hexDump, beacons, packets, reception;
    std::int64_t records = 0;
    bool operator==(const Outputs&) const = default;
};

// The reception summary and map are joined with a newline into one field, so a change in either
// one makes the comparison fail.
Outputs OutputsOf(const DecoderState& state) {
    Outputs o;
    std::ostringstream hex;
    state.hexDump.Write(hex);
    o.hexDump = hex.str();
    o.beacons = state.beaconLog;
    for (std::size_t i = 0; i < state.imagePacketLog.size(); ++i) o.packets += state.imagePacketLog.Line(i) + "\n";
    o.reception = state.receptionSummary + "\n" + state.receptionMap;
    o.records = state.records.RecordCount();
    return o;
}

// The sample is decoded straight from the capture and then from an archive that was given it
// twice. Both paths must give the same outputs and frame counts, and the second add must add
// nothing.
TEST(Archive, OneCaptureDecodesBackToExactlyWhatTheCaptureGives) {
    ScratchFolder dir;
    DecoderState direct;
    ResetForOpen(direct, true);
    ASSERT_TRUE(DecodeKissFile(direct, Sample()));

    Archive archive = OpenNew(dir / "a.sqlite");
    const AddResult first = AddKissFile(archive, Sample(), "OH2ABC", {.batchSize = 50});
    ASSERT_TRUE(first.status.ok) << first.status.error;
    const AddResult again = AddKissFile(archive, Sample(), "OH2ABC", {.batchSize = 50});
    EXPECT_EQ(again.receptionsAdded, 0) << "adding the same capture twice adds nothing";

    DecoderState fromArchive;
    ResetForOpen(fromArchive, true);
    std::int64_t frames = 0;
    ASSERT_TRUE(DecodeArchive(fromArchive, archive, {}, {}, &frames));
    EXPECT_EQ(OutputsOf(fromArchive), OutputsOf(direct));
    EXPECT_EQ(fromArchive.framesDecoded, direct.framesDecoded);
    EXPECT_GT(direct.records.RecordCount(), 0);
}

// Each case runs with mostNearby at 200000 and at 0, and each is added both one reception at a
// time and in one batch. For "0, 2.5 and 5 s", the first and last are 5 s apart, but each is
// within 3 s of the one before, so they chain into one transmission. The case at exactly 3000 ms
// also merges, so a gap of exactly 3 s counts as within. One station heard twice is never merged.
TEST(Archive, ReceptionsOfOneFrameAreOneTransmissionWhileEachFollowsWithinThreeSeconds) {
    const struct {
        const char* what;
        std::vector<Reception> receptions;
        std::int64_t transmissions;
    } cases[] = {
        {"0, 8 and 16 s: each too far from the one before",
         {At(kNoon, "A", "S1", "f1", 1), At(kNoon + 8000, "A", "S2", "f2", 1), At(kNoon + 16000, "A", "S3", "f3", 1)}, 3},
        {"the later station added first", {At(kNoon + 3000, "A", "S2", "f2", 1), At(kNoon, "A", "S1", "f1", 1)}, 1},
        {"0, 2.5 and 5 s: a run of three", {At(kNoon + 5000, "A", "S3", "f3", 1), At(kNoon + 2500, "A", "S2", "f2", 1),
                                            At(kNoon, "A", "S1", "f1", 1)}, 1},
        {"other bytes at the same time", {At(kNoon, "A", "S1", "f1", 1), At(kNoon, "B", "S2", "f2", 1)}, 2},
        {"without receive time nothing is merged",
         {At(std::nullopt, "A", "S1", "f1", 1), At(std::nullopt, "A", "S1", "f1", 2)}, 2},
        {"one station twice is two transmissions", {At(kNoon, "A", "S1", "f1", 1), At(kNoon + 1500, "A", "S1", "f1", 2)}, 2},
    };
    for (const auto& c : cases) {
        // Batches near few receptions find them in memory, the others ask the database.
        for (std::int64_t mostNearby : {200000, 0}) {
            ScratchFolder dir;
            Archive archive = OpenNew(dir / "a.sqlite");
            archive.connection->mostNearby = mostNearby;
            std::int64_t added = 0;
            for (const Reception& r : c.receptions) {
                const AddResult result = AddReceptions(archive, std::span(&r, 1));
                ASSERT_TRUE(result.status.ok) << result.status.error;
                // Adding one reception at a time, the summed transmissionsAdded must equal the
                // final count. A reception that joins an existing transmission must add none.
                added += result.transmissionsAdded;
            }
            EXPECT_EQ(Summary(archive).transmissions, c.transmissions) << c.what << ", " << mostNearby;
            EXPECT_EQ(added, c.transmissions) << c.what << ": the counts said when adding";
            // The same in one batch.
            ScratchFolder dir2;
            Archive one = OpenNew(dir2 / "a.sqlite");
            one.connection->mostNearby = mostNearby;
            const AddResult result = AddReceptions(one, c.receptions);
            ASSERT_TRUE(result.status.ok);
            EXPECT_EQ(result.transmissionsAdded, c.transmissions) << c.what << ", one batch";
            EXPECT_EQ(Summary(one).transmissions, c.transmissions) << c.what << ", one batch, " << mostNearby;
        }
    }
}

// The log's reception is 2.5 s earlier, but its time falls on a whole second. The expected rx time
// is the capture's millisecond time from its metadata, and the angles come from the same metadata.
// The two are 2.5 s apart from different stations, so they form one transmission.
TEST(Archive, TheEarliestMillisecondTimeGivesTheTimeAndTheFirstWithPassDataGivesTheAngles) {
    ScratchFolder dir;
    Archive archive = OpenNew(dir / "a.sqlite");
    Reception fromLog = At(kNoon, "TAR beacon", "K1LOG", "log", 0);
    Reception fromCapture = At(kNoon + 2500, "TAR beacon", "OH2ABC", "capture", 0);
    fromCapture.metadata = Bytes{9};
    const std::string text = "rx; asy: 2026-12-01 12:00:02.500 UTC;123.4;45.6;100";
    fromCapture.metadata.insert(fromCapture.metadata.end(), text.begin(), text.end());
    // The capture is placed first in the batch. This way the outcome cannot come from the log
    // being first in the batch as well as first in time.
    const std::vector<Reception> batch = {fromCapture, fromLog};
    ASSERT_TRUE(AddReceptions(archive, batch).status.ok);

    DecoderState state;
    ResetForOpen(state, true);
    ASSERT_TRUE(DecodeArchive(state, archive, {}));
    EXPECT_EQ(state.pass.rxTime, "2026-12-01 12:00:02.500 UTC") << "the log's whole second gives way";
    EXPECT_DOUBLE_EQ(state.pass.satAz, 123.4);
    EXPECT_DOUBLE_EQ(state.pass.satEl, 45.6);
}

// The first two span fields bound receive time. In both bounded spans, the untimed frame C is left
// out, which leaves 1 each. The B receptions are 1 s apart from two stations and merge, giving 3
// transmissions in all.
TEST(Archive, SpansSelectByReceiveTimeAndStation) {
    ScratchFolder dir;
    Archive archive = OpenNew(dir / "a.sqlite");
    const std::vector<Reception> batch = {At(kNoon, "A", "S1", "f1", 1), At(kNoon + 60000, "B", "S2", "f2", 1),
                                          At(kNoon + 61000, "B", "S1", "f1", 2), At(std::nullopt, "C", "S1", "f1", 3)};
    ASSERT_TRUE(AddReceptions(archive, batch).status.ok);
    EXPECT_EQ(Summary(archive).transmissions, 3);
    EXPECT_EQ(Summary(archive).stations, 2);
    EXPECT_EQ(Summary(archive, {kNoon + 1, std::nullopt, ""}).transmissions, 1);
    EXPECT_EQ(Summary(archive, {std::nullopt, kNoon + 1, ""}).transmissions, 1);
    EXPECT_EQ(Summary(archive, {std::nullopt, std::nullopt, "S2"}).transmissions, 1);
    const ArchiveSummary s1 = Summary(archive, {std::nullopt, std::nullopt, "S1"});
    EXPECT_EQ(s1.transmissions, 3);
    EXPECT_EQ(s1.firstMs, kNoon);
    // lastMs is S1's own reception of B at +61000, not S2's earlier one at +60000. The span's
    // station selects which reception times count.
    EXPECT_EQ(s1.lastMs, kNoon + 61000);
}

TEST(Archive, OwnReceptionsLeaveOutWhatWasFetched) {
    ScratchFolder dir;
    Archive archive = OpenNew(dir / "a.sqlite");
    Reception fetchedBack = At(kNoon + 1000, "A", "S1", "observation 7", 1);
    fetchedBack.kind = SourceKind::Fetched;
    const std::vector<Reception> batch = {At(kNoon, "A", "S1", "capture", 1), fetchedBack,
                                          [] { Reception r = At(kNoon + 60000, "B", "S1", "observation 7", 2);
                                               r.kind = SourceKind::Fetched;
                                               return r; }()};
    ASSERT_TRUE(AddReceptions(archive, batch).status.ok);
    // The fourth span field is set to true. The test expects only the one reception of the
    // "capture" source in S1's summary, while both Fetched receptions are left out.
    ArchiveSpan own{std::nullopt, std::nullopt, "S1", true};
    const ArchiveSummary s = Summary(archive, own);
    EXPECT_EQ(s.transmissions, 1);
    EXPECT_EQ(s.receptions, 1);
    EXPECT_EQ(Summary(archive, {std::nullopt, std::nullopt, "S1"}).receptions, 3);
}

// Gives a row written around the archive its checksum, as the archive would have written it.
void SealForgedRow(Archive& archive, std::int64_t id) {
    // The nine columns are read in the order ReceptionFields takes them. The checksum is computed
    // before sqlite3_finalize, because the two blob spans point into the statement's memory.
    // Without this seal, the forged row would read as damaged.
    sqlite3* db = archive.connection->db;
    sqlite3_stmt* row = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sort_ms, received_ms, source, position, station, hash, command, metadata, frame "
                                     "FROM receptions WHERE id = ?1", -1, &row, nullptr), SQLITE_OK);
    sqlite3_bind_int64(row, 1, id);
    ASSERT_EQ(sqlite3_step(row), SQLITE_ROW);
    const auto blob = [&](int i) {
        return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(sqlite3_column_blob(row, i)),
                                             static_cast<std::size_t>(sqlite3_column_bytes(row, i)));
    };
    const ReceptionFields fields{sqlite3_column_int64(row, 0), sqlite3_column_int64(row, 1), sqlite3_column_int64(row, 2),
                                 sqlite3_column_int64(row, 3), sqlite3_column_int64(row, 4), sqlite3_column_int64(row, 5),
                                 sqlite3_column_int64(row, 6), blob(7), blob(8)};
    const std::string seal = "UPDATE receptions SET checksum = " + std::to_string(ReceptionChecksum(fields)) +
                             " WHERE id = " + std::to_string(id);
    sqlite3_finalize(row);
    ASSERT_EQ(sqlite3_exec(db, seal.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
}

// A forged row, id 999, carries A's hash but the frame x'00', 60 s after A. A second A comes 1 s
// after the forged row. It must not join it, and must be counted as a new transmission, giving 3:
// A, the forged row and the second A.
TEST(Archive, FramesThatOnlyShareTheirHashStayApart) {
    // Batches near few receptions compare in memory, the others ask the database.
    for (std::int64_t mostNearby : {200000, 0}) {
        ScratchFolder dir;
        Archive archive = OpenNew(dir / "a.sqlite");
        archive.connection->mostNearby = mostNearby;
        const Reception a = At(kNoon, "A", "S1", "f1", 1);
        ASSERT_TRUE(AddReceptions(archive, std::span(&a, 1)).status.ok);
        // Another frame under the same hash, as a collision would store it, a second before the next A.
        const std::string forge =
            "INSERT INTO receptions(sort_ms, id, source, position, station, received_ms, hash, command, frame) "
            "SELECT sort_ms + 60000, 999, source, 7, station, received_ms + 60000, hash, 0, x'00' FROM receptions";
        ASSERT_EQ(sqlite3_exec(archive.connection->db, forge.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        SealForgedRow(archive, 999);
        const Reception again = At(kNoon + 61000, "A", "S2", "f2", 1);
        const AddResult added = AddReceptions(archive, std::span(&again, 1));
        ASSERT_TRUE(added.status.ok) << added.status.error;
        EXPECT_EQ(added.transmissionsAdded, 1) << mostNearby;
        EXPECT_EQ(Summary(archive).transmissions, 3) << mostNearby;
    }
}

// A from "mistake" and A from "good" are 2 s apart and form one transmission, while B belongs only
// to "mistake". Forgetting "mistake" removes 2 receptions and only B's transmission. A remains,
// and its time moves to the +2000 of "good". Adding the batch again brings back only the two
// "mistake" receptions.
TEST(Archive, ForgettingASourceKeepsWhatOthersReceived) {
    ScratchFolder dir;
    Archive archive = OpenNew(dir / "a.sqlite");
    const std::vector<Reception> batch = {At(kNoon, "A", "S1", "mistake", 1), At(kNoon + 2000, "A", "S2", "good", 1),
                                          At(kNoon + 30000, "B", "S1", "mistake", 2)};
    ASSERT_TRUE(AddReceptions(archive, batch).status.ok);
    const ForgetResult forgot = ForgetSource(archive, SourceKind::File, "mistake");
    ASSERT_TRUE(forgot.status.ok) << forgot.status.error;
    EXPECT_EQ(forgot.receptionsRemoved, 2);
    EXPECT_EQ(forgot.transmissionsRemoved, 1);
    const ArchiveSummary left = Summary(archive);
    EXPECT_EQ(left.transmissions, 1);
    EXPECT_EQ(left.firstMs, kNoon + 2000) << "the transmission takes its remaining reception's time";
    // And it can be added again.
    EXPECT_EQ(AddReceptions(archive, batch).receptionsAdded, 2);
}

// Spans are kept separately for each server and satellite number. They come back ordered by start,
// because the span recorded second, starting at 1000, is first. A span recorded for another server
// is not included, and an unknown satellite gives none.
TEST(Archive, FetchedSpansAreKeptPerServerAndSatellite) {
    ScratchFolder dir;
    Archive archive = OpenNew(dir / "a.sqlite");
    ASSERT_TRUE(RecordFetchedSpan(archive, "https://db.example", 99999, 2000, 3000).ok);
    ASSERT_TRUE(RecordFetchedSpan(archive, "https://db.example", 99999, 1000, 1500).ok);
    ASSERT_TRUE(RecordFetchedSpan(archive, "https://other.example", 99999, 0, 10).ok);
    const auto spans = FetchedSpans(archive, "https://db.example", 99999);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].startMs, 1000);
    EXPECT_EQ(spans[1].endMs, 3000);
    EXPECT_TRUE(FetchedSpans(archive, "https://db.example", 1).empty());
}

void MakeForeignDatabase(const fs::path& path) {
    // A valid SQLite file holding its own table. The return codes are ignored here.
    sqlite3* db = nullptr;
    sqlite3_open(path.string().c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('mine')", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void MakeNewerArchive(const fs::path& path) {
    { Archive archive = OpenNew(path); }
    sqlite3* db = nullptr;
    sqlite3_open(path.string().c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode = DELETE; PRAGMA user_version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Each kind of file is opened for writing and for reading. Both opens must fail with an error
// naming the path and the expected phrase, leave the file's bytes as they were, and create no -wal
// or -shm. The damaged case expects "", which any error contains, so only the path is checked
// there.
TEST(Archive, AFileThatIsNoUsableArchiveIsRefusedByNameAndLeftAsItWas) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* says;
    } cases[] = {
        {"a text file", [](const fs::path& p) { WriteBytes(p, "just some notes, not a database\n"); }, "not a Tarvik archive"},
        {"another program's database", MakeForeignDatabase, "another program"},
        {"an archive of a newer version", MakeNewerArchive, "newer version"},
        {"a damaged archive",
         [](const fs::path& p) {
             MakeNewerArchive(p);
             std::string bytes = ReadBytes(p);
             // The first 100 bytes, SQLite's file header, are kept and the rest is replaced with
             // junk of the same length.
             WriteBytes(p, bytes.substr(0, 100) + testing::Junk(bytes.size() - 100, 7));
         },
         ""},
        {"an archive cut short by 4 KB",
         [](const fs::path& p) {
             {
                 Archive archive = OpenNew(p);
                 AddKissFile(archive, Sample(), "S1");
             }
             const std::string bytes = ReadBytes(p);
             WriteBytes(p, bytes.substr(0, bytes.size() - 4096));
         },
         "sqlite3 '"},
        {"an empty file", [](const fs::path& p) { WriteBytes(p, ""); }, "an empty file, not an archive"},
#ifndef _WIN32
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "is not a regular file"},
#endif
    };
    for (const auto& c : cases) {
        ScratchFolder dir;
        const fs::path path = dir / "x.sqlite";
        c.make(path);
        // A FIFO is not read before or after, because opening a FIFO for reading blocks until a
        // writer opens it.
        const bool fifo = fs::is_fifo(path);
        const std::string before = fifo ? "" : ReadBytes(path);
        for (ArchiveAccess access : {ArchiveAccess::ReadWrite, ArchiveAccess::ReadOnly}) {
            Archive archive;
            const ArchiveStatus status = OpenArchive(archive, path.string(), access);
            EXPECT_FALSE(status.ok) << c.what;
            EXPECT_NE(status.error.find(path.string()), std::string::npos) << status.error;
            EXPECT_NE(status.error.find(c.says), std::string::npos) << status.error;
        }
        if (!fifo) {
            EXPECT_EQ(ReadBytes(path), before) << c.what;
        }
        EXPECT_FALSE(fs::exists(path.string() + "-wal") || fs::exists(path.string() + "-shm"))
            << c.what << ": a refused file leaves nothing beside it";
    }
}

// A filled archive is first read once, which must leave no -wal or -shm. Then the file, and next
// the folder, is made read-only. Opening for writing must fail with exactly "<path> is read-only",
// while opening read-only must give the same count.
TEST(Archive, AReadOnlyArchiveIsReadButNotAddedToAndReadingLeavesNoFilesBehind) {
    ScratchFolder dir;
    const fs::path folder = dir / "ro", path = folder / "a.sqlite";
    fs::create_directories(folder);
    {
        Archive archive = OpenNew(path);
        ASSERT_TRUE(AddKissFile(archive, Sample(), "S1").status.ok);
    }
    const std::int64_t receptions = [&] {
        Archive look;
        EXPECT_TRUE(OpenArchive(look, path.string(), ArchiveAccess::ReadOnly).ok);
        return Summary(look).receptions;
    }();
    EXPECT_GT(receptions, 0);
    EXPECT_FALSE(fs::exists(path.string() + "-wal") || fs::exists(path.string() + "-shm")) << "after reading";
    const struct {
        const char* what;
        fs::path readOnly;
    } cases[] = {{"a read-only file", path}, {"a read-only folder", folder}};
    for (const auto& c : cases) {
#ifdef _WIN32
        // A folder's read-only attribute does not keep files from being made in it there.
        if (c.readOnly == folder) continue;
#endif
        const auto old = fs::status(c.readOnly).permissions();
        fs::permissions(c.readOnly, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        Archive archive;
        const ArchiveStatus adding = OpenArchive(archive, path.string(), ArchiveAccess::ReadWrite);
        EXPECT_FALSE(adding.ok) << c.what;
        EXPECT_EQ(adding.error, path.string() + " is read-only") << c.what;
        // The same Archive object is reused after the failed open for writing.
        const ArchiveStatus reading = OpenArchive(archive, path.string(), ArchiveAccess::ReadOnly);
        ASSERT_TRUE(reading.ok) << c.what << ": " << reading.error;
        EXPECT_EQ(Summary(archive).receptions, receptions) << c.what;
        // The archive is closed before the old permissions are restored, so the check for -wal and
        // -shm files covers what reading left behind.
        CloseArchive(archive);
        fs::permissions(c.readOnly, old);
        EXPECT_FALSE(fs::exists(path.string() + "-wal") || fs::exists(path.string() + "-shm")) << c.what;
    }
}

// A first-version file is built by hand. Its two receptions at 1000 and 6000 are 5 s apart and
// share one transmission, and an untimed one has its own. It is opened read-only first and then
// for writing, and both must count 3 transmissions.
TEST(Archive, AnArchiveOfTheFirstVersionIsBroughtUpToDateAndRegrouped) {
    ScratchFolder dir;
    const fs::path path = dir / "old.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.string().c_str(), &db), SQLITE_OK);
    // Two stations 5 s apart, which the first version kept as one transmission.
    const char* v1 = R"sql(
PRAGMA journal_mode = WAL; PRAGMA application_id = 1414682187; PRAGMA user_version = 1;
CREATE TABLE sources(id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, name TEXT NOT NULL, UNIQUE(kind, name));
CREATE TABLE stations(id INTEGER PRIMARY KEY, call TEXT NOT NULL UNIQUE);
CREATE TABLE counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL);
INSERT INTO counters VALUES('next_transmission', 3);
CREATE TABLE transmissions(first_ms INTEGER NOT NULL, id INTEGER NOT NULL, hash INTEGER, frame BLOB NOT NULL,
  PRIMARY KEY(first_ms, id)) WITHOUT ROWID;
CREATE TABLE receptions(transmission INTEGER NOT NULL, source INTEGER NOT NULL, position INTEGER NOT NULL,
  station INTEGER NOT NULL, received_ms INTEGER, command INTEGER NOT NULL, metadata BLOB,
  PRIMARY KEY(transmission, source, position)) WITHOUT ROWID;
CREATE UNIQUE INDEX receptions_by_source ON receptions(source, position);
CREATE TABLE fetched_spans(server TEXT NOT NULL, norad INTEGER NOT NULL, start_ms INTEGER NOT NULL, end_ms INTEGER NOT NULL);
INSERT INTO sources VALUES(1, 0, 'a'), (2, 0, 'b');
INSERT INTO stations VALUES(1, 'S1'), (2, 'S2');
INSERT INTO transmissions VALUES(1000, 1, 5, x'0102'), (9000, 2, NULL, x'0304');
INSERT INTO receptions VALUES(1, 1, 0, 1, 1000, 0, NULL), (1, 2, 0, 2, 6000, 0, NULL), (2, 1, 1, 1, NULL, 0, NULL);
)sql";
    ASSERT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    for (ArchiveAccess access : {ArchiveAccess::ReadOnly, ArchiveAccess::ReadWrite}) {
        Archive archive;
        const ArchiveStatus status = OpenArchive(archive, path.string(), access);
        ASSERT_TRUE(status.ok) << status.error;
        const ArchiveSummary s = Summary(archive);
        EXPECT_EQ(s.transmissions, 3) << "5 s apart are two transmissions now, and the untimed frame its own";
        EXPECT_EQ(s.receptions, 3);
        EXPECT_EQ(s.firstMs, 1000);
    }
}

TEST(Archive, AFullDiskLosesTheBatchButNothingCommittedBefore) {
    ScratchFolder dir;
    Archive archive = OpenNew(dir / "a.sqlite");
    ASSERT_TRUE(AddKissFile(archive, Sample(), "S1").status.ok);
    const ArchiveSummary before = Summary(archive);
    // The file may not grow: as on a full disk, SQLite answers "database or disk is full".
    sqlite3_exec(archive.connection->db, "PRAGMA max_page_count = 1", nullptr, nullptr, nullptr);
    std::vector<Reception> big;
    // 2000 distinct frames, each longer than 200 bytes, 20 s apart, so none merge and the batch
    // must grow the file.
    for (int i = 0; i < 2000; ++i) big.push_back(At(kNoon + i * 20000, std::string(200, 'x') + std::to_string(i), "S2", "big", i));
    const AddResult full = AddReceptions(archive, big);
    EXPECT_FALSE(full.status.ok);
    EXPECT_NE(full.status.error.find("full"), std::string::npos) << full.status.error;
    EXPECT_EQ(full.receptionsAdded, 0);
    EXPECT_EQ(Summary(archive).receptions, before.receptions);
    sqlite3_exec(archive.connection->db, "PRAGMA max_page_count = 1073741823", nullptr, nullptr, nullptr);
    // Once the page limit is raised, the same 2000 are added in full. The failed attempt left none
    // of them behind to be counted as already there.
    EXPECT_EQ(AddReceptions(archive, big).receptionsAdded, 2000) << "room again: the batch goes in whole";
}

// Two threads, each with its own Archive on one file, add 20 batches of 50. Frame n comes from S1
// at n·20 s and from S2 1.5 s later with the same bytes. Each pair merges and pairs stay 20 s
// apart, so the totals are 2000 receptions and 1000 transmissions.
TEST(Archive, TwoWritersOnOneFileLoseAndDoubleNothing) {
    ScratchFolder dir;
    const fs::path path = dir / "a.sqlite";
    { Archive create = OpenNew(path); }
    auto writer = [&](const std::string& station, std::int64_t offset) {
        Archive archive = OpenNew(path);
        for (int batch = 0; batch < 20; ++batch) {
            std::vector<Reception> rs;
            for (int i = 0; i < 50; ++i) {
                const int n = batch * 50 + i;
                rs.push_back(At(kNoon + n * 20000 + offset, "frame " + std::to_string(n), station, station, n));
            }
            EXPECT_TRUE(AddReceptions(archive, rs).status.ok);
        }
    };
    std::thread a(writer, "S1", 0), b(writer, "S2", 1500);
    a.join();
    b.join();
    Archive archive = OpenNew(path);
    const ArchiveSummary s = Summary(archive);
    EXPECT_EQ(s.receptions, 2000);
    EXPECT_EQ(s.transmissions, 1000) << "each frame heard by both stations is one transmission";
}

#ifdef __linux__
// A capture of n telemetry frames, each after a metadata frame with its own receive time.
void WriteCapture(const fs::path& path, int n) {
    // Frame i gets the receive time kNoon + i seconds, which it takes from the metadata frame
    // written just before it.
    Bytes all;
    for (int i = 0; i < n; ++i) {
        const std::string time = UtcTimeText(kNoon + i * 1000LL);
        const Bytes part = test::Concat({test::Metadata("rx; asy: " + time + " UTC;1;2;3"),
                                         test::Kiss(test::Ax25("TARVIK", 0, test::TelemetryInfo(i, 1)))});
        all.insert(all.end(), part.begin(), part.end());
    }
    WriteBytes(path, std::string(all.begin(), all.end()));
}

// A forked child adds 60000 frames in batches of 500. The parent polls for up to 2000 × 5 ms until
// some receptions are visible, then kills the child with SIGKILL either way. What was kept must
// pair each reception with a transmission, and adding again must bring the total to exactly 60000.
TEST(Archive, AddingKilledHalfWayKeepsEveryCommittedBatchAndCompletesWithoutDuplicates) {
    ScratchFolder dir;
    const fs::path capture = dir / "big.kss", path = dir / "a.sqlite";
    WriteCapture(capture, 60000);
    { Archive create = OpenNew(path); }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Archive archive;
        OpenArchive(archive, path.string(), ArchiveAccess::ReadWrite);
        AddKissFile(archive, capture.string(), "S1", {.batchSize = 500});
        // _exit ends the child without running exit handlers, so the child never runs the test
        // framework's or the parent's cleanup.
        _exit(0);
    }
    // Killed once some batches are in, however fast the machine.
    for (int wait = 0; wait < 2000; ++wait) {
        Archive look;
        if (OpenArchive(look, path.string(), ArchiveAccess::ReadOnly).ok && SummarizeArchive(look, {}).receptions > 0) break;
        usleep(5000);
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);

    Archive archive = OpenNew(path);
    const ArchiveSummary afterKill = Summary(archive);
    const std::int64_t kept = afterKill.receptions;
    EXPECT_GT(kept, 0);
    // Each frame differs and comes from one station, so each committed reception has its own
    // transmission, and the two counts are equal only if batches were kept whole.
    EXPECT_EQ(afterKill.transmissions, kept) << "no reception without its transmission, nor the reverse";
    const AddResult rest = AddKissFile(archive, capture.string(), "S1", {.batchSize = 500});
    ASSERT_TRUE(rest.status.ok) << rest.status.error;
    EXPECT_EQ(rest.receptionsAdded, 60000 - kept);
    EXPECT_EQ(Summary(archive).transmissions, 60000);
}
#endif

}  // namespace
}  // namespace tarvik
