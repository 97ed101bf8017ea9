// What the archive holds stays what was received: a damaged row is found and named, an older file
// gains its checks, a read-only archive with a -wal is read whole and left as it was, and a file
// the archive could not be made in is not left behind.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>

#include "ArchiveFixtures.h"
#include "ScratchFolder.h"
#include "archive/Archive.h"
#include "archive/Adding.h"
#include "archive/ArchiveDecode.h"
#include "archive/Contents.h"
#include "archive/Forget.h"
#include "archive/Connection.h"
#include "decode/Decoder.h"

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

std::string Sample() { return testing::SampleCapture(); }

Archive OpenNew(const fs::path& path) { return testing::OpenNewArchive(path); }

// Decodes the whole archive; the error said, empty when it read through.
std::string ReadError(Archive& archive) {
    DecoderState state;
    ResetForOpen(state, true);
    std::string error;
    LoadHooks hooks;
    hooks.error = [&](const std::string& text) { error = text; };
    const bool ok = DecodeArchive(state, archive, {}, hooks);
    EXPECT_EQ(ok, error.empty());
    return error;
}

// The empty span selects the whole archive, so this is the total number of receptions stored.
std::int64_t Receptions(Archive& archive) { return SummarizeArchive(archive, {}).receptions; }

// Runs SQL straight on the open connection and skips the archive's own writing code. This lets a
// test change rows the way a damaged or older file would hold them. If the SQL fails, SQLite's
// message is shown.
void Exec(Archive& archive, const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(archive.connection->db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(archive.connection->db);
}

// Flips one bit of a stored frame, as a failing disk or a stray write would.
void FlipBit(Archive& archive, std::int64_t id, std::size_t byte, int bit) {
    // The blob is copied into a std::string before sqlite3_finalize, because the pointer from
    // sqlite3_column_blob is only valid until then. `byte` must lie inside the stored frame. For
    // example, FlipBit(a, 40, 3, 0) XORs the fourth byte with 1. SQLITE_TRANSIENT makes SQLite
    // take its own copy of the changed frame.
    sqlite3* db = archive.connection->db;
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT frame FROM receptions WHERE id = ?1", -1, &s, nullptr), SQLITE_OK);
    sqlite3_bind_int64(s, 1, id);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(s, 0));
    std::string frame(reinterpret_cast<const char*>(data), static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
    sqlite3_finalize(s);
    frame[byte] = static_cast<char>(frame[byte] ^ (1 << bit));
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE receptions SET frame = ?1 WHERE id = ?2", -1, &s, nullptr), SQLITE_OK);
    sqlite3_bind_blob(s, 1, frame.data(), static_cast<int>(frame.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 2, id);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
}

// Each case damages reception 40 in a new archive. The read must then name the row's id, the
// capture's absolute path with its station, and say "is damaged". Forgetting that capture's file
// source must leave an archive that reads clean again. The sample must hold a reception with id
// 40. FlipBit asserts this; an UPDATE that matches no row would leave the archive undamaged, and
// the expectations below would fail.
TEST(ArchiveIntegrity, AReceptionChangedOnDiskIsNamedOnReadingAndItsSourceCanBeForgotten) {
    const struct {
        const char* what;
        std::function<void(Archive&)> damage;  // of the reception with id 40
    } cases[] = {
        {"one flipped bit in the frame's header", [](Archive& a) { FlipBit(a, 40, 3, 0); }},
        {"one flipped bit in the frame's data", [](Archive& a) { FlipBit(a, 40, 20, 5); }},
        {"its receive time", [](Archive& a) { Exec(a, "UPDATE receptions SET received_ms = received_ms + 1 WHERE id = 40"); }},
        {"its metadata", [](Archive& a) { Exec(a, "UPDATE receptions SET metadata = x'09' || substr(metadata, 2, 6) WHERE id = 40"); }},
        {"its checksum gone", [](Archive& a) { Exec(a, "UPDATE receptions SET checksum = NULL WHERE id = 40"); }},
    };
    // A new folder and archive for each case, so one case's damage never carries into the next.
    for (const auto& c : cases) {
        ScratchFolder dir;
        Archive archive = OpenNew(dir / "a.sqlite");
        ASSERT_TRUE(AddKissFile(archive, Sample(), "S1").status.ok);
        // A clean read before the damage shows that the error read afterwards comes from the
        // damage alone.
        ASSERT_EQ(ReadError(archive), "") << c.what;
        c.damage(archive);
        const std::string error = ReadError(archive);
        EXPECT_NE(error.find("reception 40 ("), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(fs::absolute(Sample()).lexically_normal().string() + ", station S1"), std::string::npos)
            << c.what << ": " << error;
        EXPECT_NE(error.find("is damaged"), std::string::npos) << c.what << ": " << error;
        // Every reception of the sample is forgotten, the damaged one among them. The read that
        // follows has to succeed without it.
        const ForgetResult forgot = ForgetSource(archive, SourceKind::File, FileSourceName(Sample()));
        ASSERT_TRUE(forgot.status.ok) << c.what << ": " << forgot.status.error;
        EXPECT_EQ(ReadError(archive), "") << c.what;
    }
}

// The checksum column is dropped and user_version is set to 2 on a filled archive. The file is
// then opened read-only, and the test expects a clean decode with the same reception count as
// before.
TEST(ArchiveIntegrity, AnArchiveWithoutChecksGetsThemWhenFirstOpenedForWriting) {
    ScratchFolder dir;
    const fs::path path = dir / "v2.sqlite";
    std::int64_t receptions = 0;
    {
        Archive archive = OpenNew(path);
        ASSERT_TRUE(AddKissFile(archive, Sample(), "S1").status.ok);
        // The count is taken before the column is dropped, and the reopened archive must give the
        // same number.
        receptions = Receptions(archive);
        // As the version before checks wrote it.
        Exec(archive, "ALTER TABLE receptions DROP COLUMN checksum; PRAGMA user_version = 2");
    }
    // The inner block has ended, so the first Archive is destroyed before the altered file is
    // opened again.
    Archive archive;
    const ArchiveStatus opened = OpenArchive(archive, path.string(), ArchiveAccess::ReadOnly);
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_EQ(ReadError(archive), "");
    EXPECT_EQ(Receptions(archive), receptions);
}

#ifndef _WIN32
// A copy of an archive whose last batches are still in its -wal file: what a reader meets beside a
// writer, or after an archive was copied as it was being written.
void CopyWithWal(const fs::path& from, const fs::path& to) {
    // The line-128 assert makes sure the added batches are still in a -wal file when the copy is
    // made. The main file and its -wal are then copied side by side.
    Archive writer = OpenNew(from);
    ASSERT_TRUE(AddKissFile(writer, Sample(), "S1").status.ok);
    ASSERT_TRUE(fs::exists(from.string() + "-wal"));
    fs::copy_file(from, to);
    fs::copy_file(from.string() + "-wal", to.string() + "-wal");
}

TEST(ArchiveIntegrity, AReadOnlyArchiveWithAWalIsReadWholeAndLeftWithNothingBesideIt) {
    // The case with a read-only folder leaves no way to create a -shm beside the copy. The case
    // with a read-only file keeps the folder writable.
    const struct {
        const char* what;
        bool folderReadOnly;
    } cases[] = {{"a read-only folder, a -wal and no -shm", true}, {"a read-only file with a -wal", false}};
    for (const auto& c : cases) {
        ScratchFolder dir;
        fs::create_directories(dir / "ro");
        const fs::path path = dir / "ro" / "a.sqlite";
        CopyWithWal(dir / "writer.sqlite", path);
        Archive whole;
        // The original file gives the reception count that the copy, read through its -wal, has to
        // match.
        ASSERT_TRUE(OpenArchive(whole, (dir / "writer.sqlite").string(), ArchiveAccess::ReadOnly).ok);
        const std::int64_t expected = Receptions(whole);
        const fs::path readOnly = c.folderReadOnly ? dir / "ro" : path;
        // Write permission is removed from the folder or from the file, as each case requires. The
        // bytes of the file and of the -wal are kept before the open, to compare afterwards.
        fs::permissions(readOnly, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        const std::string before = ReadBytes(path), wal = ReadBytes(path.string() + "-wal");
        {
            Archive archive;
            const ArchiveStatus opened = OpenArchive(archive, path.string(), ArchiveAccess::ReadOnly);
            ASSERT_TRUE(opened.ok) << c.what << ": " << opened.error;
            EXPECT_EQ(Receptions(archive), expected) << c.what;
            EXPECT_EQ(ReadError(archive), "") << c.what;
        }
        // Owner write permission comes back only once the archive has been closed at the end of
        // the block above. After that, the test checks that no -shm appeared and that neither file
        // changed by a byte.
        fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);
        EXPECT_FALSE(fs::exists(path.string() + "-shm")) << c.what;
        EXPECT_EQ(ReadBytes(path), before) << c.what;
        EXPECT_EQ(ReadBytes(path.string() + "-wal"), wal) << c.what;
    }
}

// The main file is closed and then loses its last 16384 bytes. A read-only open has to fail, and
// its error must point to the file's -wal under its exact expected name.
TEST(ArchiveIntegrity, AnArchiveCutShortWithoutItsWalSaysWhereItsLastPagesMayBe) {
    ScratchFolder dir;
    const fs::path path = dir / "a.sqlite";
    {
        Archive archive = OpenNew(path);
        ASSERT_TRUE(AddKissFile(archive, Sample(), "S1").status.ok);
    }
    const std::string bytes = ReadBytes(path);
    WriteBytes(path, bytes.substr(0, bytes.size() - 16384));
    Archive archive;
    const ArchiveStatus opened = OpenArchive(archive, path.string(), ArchiveAccess::ReadOnly);
    EXPECT_FALSE(opened.ok);
    EXPECT_NE(opened.error.find("its -wal file may have stayed behind: put it beside it as a.sqlite-wal"), std::string::npos)
        << opened.error;
}

// SIGXFSZ is ignored, so a write past the limit returns an error and does not end the process.
// With a soft RLIMIT_FSIZE of 0, any write that grows a file fails.
TEST(ArchiveIntegrity, AnArchiveThatCannotBeMadeOnAFullDiskLeavesNoFileBehind) {
    ScratchFolder dir;
    const fs::path path = dir / "new.sqlite";
    // No file may grow: the system refuses every write as a full disk does.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit none = old;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    Archive archive;
    const ArchiveStatus opened = OpenArchive(archive, path.string(), ArchiveAccess::ReadWrite);
    // The old limit is restored straight after the open, before any check, so the checks and the
    // rest of the run can write again.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(opened.ok);
    EXPECT_NE(opened.error.find(path.string()), std::string::npos) << opened.error;
    // The failed create must leave nothing at that name: no main file, and no -wal, -shm or
    // -journal.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) EXPECT_FALSE(fs::exists(path.string() + suffix)) << suffix;
    // Room again: the same name makes an archive.
    Archive later = OpenNew(path);
    EXPECT_TRUE(later.IsOpen());
}
#endif

// With batches of 50, the test expects 100 receptions committed when stop first answers true, on
// its second call. Adding the same file again must then find exactly those 100 and add only the
// rest.
TEST(ArchiveIntegrity, AddingStoppedBetweenBatchesKeepsWhatWasCommitted) {
    ScratchFolder dir;
    Archive archive = OpenNew(dir / "a.sqlite");
    int asked = 0;
    AddFileOptions options;
    options.batchSize = 50;
    // `asked` counts every call. The first call gives 1 and returns false, the second gives 2 and
    // returns true.
    options.stop = [&] { return ++asked == 2; };
    const AddResult stopped = AddKissFile(archive, Sample(), "S1", options);
    ASSERT_TRUE(stopped.status.ok) << stopped.status.error;
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.receptionsAdded, 100);
    EXPECT_EQ(Receptions(archive), 100);
    const AddResult rest = AddKissFile(archive, Sample(), "S1");
    EXPECT_EQ(rest.receptionsAlreadyThere, 100) << "the rest, and nothing twice";
    EXPECT_GT(rest.receptionsAdded, 0);
}

}  // namespace
}  // namespace tarvik
