// The station archive: what it keeps, what it merges, what it gives back, and how it fails.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "FrameBuilder.h"
#include "ScratchFolder.h"
#include "archive/Archive.h"
#include "archive/Connection.h"
#include "decode/Decoder.h"
#include "input/Readers.h"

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

// The base receive time for the tests below, in milliseconds; every receive time is built as an
// offset from it.
const std::int64_t kNoon = *ParseUtcTime("2026-12-01T12:00:00Z");

std::string Sample() { return (fs::path(TARVIK_SOURCE_DIR) / "samples" / "tarvik_pass.kss").string(); }

// Opens read-write. It is used on new paths and, in the writers test, on a file that already
// exists. A failure is recorded by EXPECT, and the unopened Archive is still returned.
Archive OpenNew(const fs::path& path) {
    Archive archive;
    const ArchiveStatus status = OpenArchive(archive, path.string(), ArchiveAccess::ReadWrite);
    EXPECT_TRUE(status.ok) << status.error;
    return archive;
}

// Builds one reception whose frame depends only on text, so equal texts give equal bytes that can
// merge. station, source and position say who received it and where in which source; a nullopt ms
// means no receive time.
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

// Besides summarising, it checks with direct SQL on the archive's own connection that every
// transmission has a reception, so each test that calls it also checks that rule.
ArchiveSummary Summary(Archive& archive, const ArchiveSpan& span = {}) {
    const ArchiveSummary s = SummarizeArchive(archive, span);
    EXPECT_TRUE(s.status.ok) << s.status.error;
    // Every transmission kept has a reception.
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(archive.connection->db,
                       "SELECT count(*) FROM transmissions t WHERE NOT EXISTS "
                       "(SELECT 1 FROM receptions r WHERE r.transmission = t.id)",
                       -1, &st, nullptr);
    // count(*) always yields one row, so anything but SQLITE_ROW means the statement failed to
    // prepare or run.
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(st, 0), 0) << "transmissions without receptions";
    sqlite3_finalize(st);
    return s;
}

// The stores every output is written from, as text.
struct Outputs {
    std::string hexDump, beacons, packets, reception;
    std::int64_t records = 0;
    // The defaulted operator== compares member by member, so a single differing line in any store
    // fails the comparison.
    bool operator==(const Outputs&) const = default;
};

// Each store is rendered the same way for both sides. Packet log lines each end in a newline, and
// the reception summary and map are joined by one newline.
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

// A capture decoded straight from the file and the same capture added to an archive and decoded
// back must give identical outputs and frame counts. Adding the same capture a second time must
// add no receptions.
TEST(Archive, OneCaptureDecodesBackToExactlyWhatTheCaptureGives) {
    ScratchFolder dir;
    DecoderState direct;
    ResetForOpen(direct, true);
    ASSERT_TRUE(DecodeKissFile(direct, Sample()));

    Archive archive = OpenNew(dir / "a.sqlite");
    const AddResult first = AddKissFile(archive, Sample(), "OH2ABC", 50);
    ASSERT_TRUE(first.status.ok) << first.status.error;
    const AddResult again = AddKissFile(archive, Sample(), "OH2ABC", 50);
    EXPECT_EQ(again.receptionsAdded, 0) << "adding the same capture twice adds nothing";

    DecoderState fromArchive;
    ResetForOpen(fromArchive, true);
    std::int64_t frames = 0;
    ASSERT_TRUE(DecodeArchive(fromArchive, archive, {}, {}, &frames));
    EXPECT_EQ(OutputsOf(fromArchive), OutputsOf(direct));
    EXPECT_EQ(fromArchive.framesDecoded, direct.framesDecoded);
    EXPECT_GT(direct.records.RecordCount(), 0);
}

// Equal frames merge into one transmission when they fall within ten seconds of its earliest
// reception, whatever order they arrive in. For 0, 8 and 16 s, 8 joins 0, but 16 is 16 s from the
// earliest, so it starts a second transmission and the count is 2. Frames without a receive time
// never merge, and one source and position keeps only one reception.
TEST(Archive, ReceptionsWithinTenSecondsOfTheFirstAreOneTransmission) {
    const struct {
        const char* what;
        std::vector<Reception> receptions;
        std::int64_t transmissions;
    } cases[] = {
        {"0, 8 and 16 s: the window counts from the earliest",
         {At(kNoon, "A", "S1", "f1", 1), At(kNoon + 8000, "A", "S2", "f2", 1), At(kNoon + 16000, "A", "S3", "f3", 1)}, 2},
        {"the later station added first", {At(kNoon + 3000, "A", "S2", "f2", 1), At(kNoon, "A", "S1", "f1", 1)}, 1},
        {"16, 8 and 0 s added in that order: still counted from the earliest",
         {At(kNoon + 16000, "A", "S3", "f3", 1), At(kNoon + 8000, "A", "S2", "f2", 1), At(kNoon, "A", "S1", "f1", 1)}, 2},
        {"other bytes at the same time", {At(kNoon, "A", "S1", "f1", 1), At(kNoon, "B", "S2", "f2", 1)}, 2},
        {"without receive time nothing is merged",
         {At(std::nullopt, "A", "S1", "f1", 1), At(std::nullopt, "A", "S1", "f1", 2)}, 2},
        {"one source and position is kept once", {At(kNoon, "A", "S1", "f1", 1), At(kNoon + 20000, "B", "S1", "f1", 1)}, 1},
    };
    for (const auto& c : cases) {
        // Batches near few transmissions find them in memory, the others ask the database.
        for (std::int64_t mostNearby : {200000, 0}) {
            ScratchFolder dir;
            Archive archive = OpenNew(dir / "a.sqlite");
            archive.connection->mostNearby = mostNearby;
            // std::span(&r, 1) passes a single reception, so each call is its own batch.
            for (const Reception& r : c.receptions) ASSERT_TRUE(AddReceptions(archive, std::span(&r, 1)).status.ok);
            EXPECT_EQ(Summary(archive).transmissions, c.transmissions) << c.what << ", " << mostNearby;
            // The same in one batch.
            ScratchFolder dir2;
            Archive one = OpenNew(dir2 / "a.sqlite");
            one.connection->mostNearby = mostNearby;
            ASSERT_TRUE(AddReceptions(one, c.receptions).status.ok);
            EXPECT_EQ(Summary(one).transmissions, c.transmissions) << c.what << ", one batch, " << mostNearby;
        }
    }
}

// The capture arrives first in the batch and holds the pass data, but the log's reception is 2.5 s
// earlier. So the time comes from the log (12:00:00.000), and the azimuth and elevation come from
// the capture's metadata.
TEST(Archive, EarliestReceptionGivesTheTimeAndTheFirstWithPassDataGivesTheAngles) {
    ScratchFolder dir;
    Archive archive = OpenNew(dir / "a.sqlite");
    Reception fromLog = At(kNoon, "TAR beacon", "K1LOG", "log", 0);
    Reception fromCapture = At(kNoon + 2500, "TAR beacon", "OH2ABC", "capture", 0);
    fromCapture.metadata = Bytes{9};
    const std::string text = "rx; asy: 2026-12-01 12:00:02.500 UTC;123.4;45.6;100";
    fromCapture.metadata.insert(fromCapture.metadata.end(), text.begin(), text.end());
    const std::vector<Reception> batch = {fromCapture, fromLog};
    ASSERT_TRUE(AddReceptions(archive, batch).status.ok);

    DecoderState state;
    ResetForOpen(state, true);
    ASSERT_TRUE(DecodeArchive(state, archive, {}));
    EXPECT_EQ(state.pass.rxTime, "2026-12-01 12:00:00.000 UTC");
    EXPECT_DOUBLE_EQ(state.pass.satAz, 123.4);
    EXPECT_DOUBLE_EQ(state.pass.satEl, 45.6);
}

// A at noon, B from S2 at +60 s and B from S1 at +61 s merge into one transmission, and C has no
// time, which gives 3. From kNoon + 1 onwards only B remains, because A is earlier and C has no
// time. Before kNoon + 1 only A remains.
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
    // For S1 the last time is S1's own reception at +61 s, not the merged transmission's first
    // time of +60 s from S2.
    EXPECT_EQ(s1.lastMs, kNoon + 61000);
}

// The fourth field asks for the station's own receptions only. Of S1's three receptions, the two
// marked Fetched are left out, which leaves one reception of one transmission.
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
    ArchiveSpan own{std::nullopt, std::nullopt, "S1", true};
    const ArchiveSummary s = Summary(archive, own);
    EXPECT_EQ(s.transmissions, 1);
    EXPECT_EQ(s.receptions, 1);
    EXPECT_EQ(Summary(archive, {std::nullopt, std::nullopt, "S1"}).receptions, 3);
}

// A new A reception at +61 s falls one second after a forged row with the same hash but other
// bytes, and 61 s after the real A. It must become a new transmission, because a shared hash alone
// does not merge.
TEST(Archive, FramesThatOnlyShareTheirHashStayApart) {
    // Batches near few transmissions compare in memory, the others ask the database.
    for (std::int64_t mostNearby : {200000, 0}) {
        ScratchFolder dir;
        Archive archive = OpenNew(dir / "a.sqlite");
        archive.connection->mostNearby = mostNearby;
        const Reception a = At(kNoon, "A", "S1", "f1", 1);
        ASSERT_TRUE(AddReceptions(archive, std::span(&a, 1)).status.ok);
        // Another frame under the same hash, as a collision would store it, a second before the next A.
        const std::string forge =
            "INSERT INTO transmissions(first_ms, id, hash, frame) SELECT first_ms + 60000, 999, hash, x'00' FROM "
            "transmissions";
        // Written with raw SQL on the connection so the archive's own checks never see the forged
        // row.
        ASSERT_EQ(sqlite3_exec(archive.connection->db, forge.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        const Reception again = At(kNoon + 61000, "A", "S2", "f2", 1);
        const AddResult added = AddReceptions(archive, std::span(&again, 1));
        ASSERT_TRUE(added.status.ok) << added.status.error;
        EXPECT_EQ(added.transmissionsAdded, 1) << mostNearby;
    }
}

// Forgetting "mistake" removes its two receptions. B had no other reception, so it goes with them.
// A stays because S2 received it too, and its time moves to S2's +2 s. Adding the batch again adds
// back exactly those two receptions.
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

// Spans are kept per server URL and satellite number and come back ordered by start, though they
// were recorded out of order. The other server's span and another satellite's are not included.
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

// A valid SQLite file with a table of its own, which the archive must refuse as another program's
// database.
void MakeForeignDatabase(const fs::path& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.string().c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('mine')", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A real archive whose user_version is then set to 99, which the case expects to be refused as a
// newer version.
void MakeNewerArchive(const fs::path& path) {
    { Archive archive = OpenNew(path); }
    sqlite3* db = nullptr;
    sqlite3_open(path.string().c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode = DELETE; PRAGMA user_version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Every file must be refused both read-write and read-only, with its path in the error, and keep
// its bytes. The damaged case expects the empty string, which find always matches, so only the
// path is checked there.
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
             // The first 100 bytes, SQLite's file header, are kept and the rest is replaced by
             // junk of the same length.
             WriteBytes(p, bytes.substr(0, 100) + testing::Junk(bytes.size() - 100, 7));
         },
         ""},
    };
    for (const auto& c : cases) {
        ScratchFolder dir;
        const fs::path path = dir / "x.sqlite";
        c.make(path);
        const std::string before = ReadBytes(path);
        for (ArchiveAccess access : {ArchiveAccess::ReadWrite, ArchiveAccess::ReadOnly}) {
            Archive archive;
            const ArchiveStatus status = OpenArchive(archive, path.string(), access);
            EXPECT_FALSE(status.ok) << c.what;
            EXPECT_NE(status.error.find(path.string()), std::string::npos) << status.error;
            EXPECT_NE(status.error.find(c.says), std::string::npos) << status.error;
        }
        EXPECT_EQ(ReadBytes(path), before) << c.what;
    }
}

// A batch that cannot be written must be lost whole while earlier commits stay. Max_page_count 1
// lets the file grow no further, so writing fails as if the disk were full.
TEST(Archive, AFullDiskLosesTheBatchButNothingCommittedBefore) {
    ScratchFolder dir;
    Archive archive = OpenNew(dir / "a.sqlite");
    ASSERT_TRUE(AddKissFile(archive, Sample(), "S1").status.ok);
    const ArchiveSummary before = Summary(archive);
    // The file may not grow: as on a full disk, SQLite answers "database or disk is full".
    sqlite3_exec(archive.connection->db, "PRAGMA max_page_count = 1", nullptr, nullptr, nullptr);
    std::vector<Reception> big;
    // 2000 distinct frames 20 s apart, more than the ten-second window, so none merge and each
    // needs its own transmission.
    for (int i = 0; i < 2000; ++i) big.push_back(At(kNoon + i * 20000, std::string(200, 'x') + std::to_string(i), "S2", "big", i));
    const AddResult full = AddReceptions(archive, big);
    EXPECT_FALSE(full.status.ok);
    EXPECT_NE(full.status.error.find("full"), std::string::npos) << full.status.error;
    EXPECT_EQ(full.receptionsAdded, 0);
    EXPECT_EQ(Summary(archive).receptions, before.receptions);
    sqlite3_exec(archive.connection->db, "PRAGMA max_page_count = 1073741823", nullptr, nullptr, nullptr);
    // Once the page limit is raised back, the same batch must go in complete, which shows the
    // failed attempt left nothing half-stored.
    EXPECT_EQ(AddReceptions(archive, big).receptionsAdded, 2000) << "room again: the batch goes in whole";
}

// Two threads, each with its own Archive on one file, write 20 batches of 50. S2 runs 1.5 s behind
// S1, so frame n from both stations merges into one transmission, while frames 20 s apart stay
// separate: 2000 receptions and 1000 transmissions.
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
    Bytes all;
    for (int i = 0; i < n; ++i) {
        const std::string time = UtcTimeText(kNoon + i * 1000LL);
        const Bytes part = test::Concat({test::Metadata("rx; asy: " + time + " UTC;1;2;3"),
                                         test::Kiss(test::Ax25("TARVIK", 0, test::TelemetryInfo(i, 1)))});
        all.insert(all.end(), part.begin(), part.end());
    }
    WriteBytes(path, std::string(all.begin(), all.end()));
}

// A forked child adds a 60000-frame capture in batches and is killed with SIGKILL once some
// receptions are visible. Each committed batch must be whole, and adding the capture again must
// add exactly the missing frames.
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
        AddKissFile(archive, capture.string(), "S1", 500);
        // _exit leaves the forked copy without running exit handlers or test teardown shared with
        // the parent.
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
    // Every frame has its own bytes and one station, so receptions and transmissions must be
    // equal. A batch that was half written would break that equality.
    EXPECT_EQ(afterKill.transmissions, kept) << "no reception without its transmission, nor the reverse";
    const AddResult rest = AddKissFile(archive, capture.string(), "S1", 500);
    ASSERT_TRUE(rest.status.ok) << rest.status.error;
    // The second add must skip every committed reception and add only the rest, which brings the
    // total to 60000.
    EXPECT_EQ(rest.receptionsAdded, 60000 - kept);
    EXPECT_EQ(Summary(archive).transmissions, 60000);
}
#endif

}  // namespace
}  // namespace tarvik
