/*
 * Tests WriteFileSafely and AppendToFile. Each call hands the target path and a callback that
 * streams into a std::ostream, and gets back a result with ok, reason, path and Message(). The
 * tests check four things: a file is replaced whole, bytes pass through unchanged, and failures
 * come back as a reason. The old content and no stray file must also survive a throwing writer, a
 * read-only folder and a killed process. Devices, pipes, directories and links are checked as
 * targets too. Cases that need POSIX calls or Linux signals are guarded by _WIN32 and __linux__.
 */
#include "export/SafeWrite.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <stdexcept>
#include <thread>

#include "ScratchFolder.h"

namespace fs = std::filesystem;
using tarvik::testing::ReadBytes;
using tarvik::testing::ScratchFolder;
using tarvik::testing::WriteBytes;

namespace {

// The lambda captures its own copy of the string, so the returned writer stays valid after the
// caller's argument is gone.
auto Text(const std::string& text) {
    return [text](std::ostream& out) { out << text; };
}

// Everything in the folder other than the named files: a temporary file left behind shows here.
std::vector<std::string> Leftovers(const fs::path& folder, const std::vector<std::string>& expected) {
    std::vector<std::string> extra;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) extra.push_back(name);
    }
    return extra;
}

}  // namespace

TEST(SafeWrite, CreatesAndReplacesWholeFiles) {
    ScratchFolder dir;
    const fs::path target = dir / "pass.csv";
    // The first text is longer than the second. A replacement that only overwrote in place without
    // truncating would leave the old tail, and the byte comparison below would show it.
    auto result = tarvik::WriteFileSafely(target, Text("a much longer first text\r\n"));
    ASSERT_TRUE(result.ok) << result.Message();
    result = tarvik::WriteFileSafely(target, Text("short\r\n"));
    ASSERT_TRUE(result.ok) << result.Message();
    EXPECT_EQ(ReadBytes(target), "short\r\n");
    EXPECT_EQ(result.path, target);
    EXPECT_TRUE(Leftovers(dir.path(), {"pass.csv"}).empty());
}

TEST(SafeWrite, BytesPassUnchanged) {
    ScratchFolder dir;
    std::string bytes;
    // Every byte value, NUL, CR and LF included, so any text-mode translation or stop at a zero
    // byte would change the read-back.
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    bytes += std::string(200000, '\xFF');  // more than one buffer's worth
    ASSERT_TRUE(tarvik::WriteFileSafely(dir / "b.bin", Text(bytes)).ok);
    EXPECT_EQ(ReadBytes(dir / "b.bin"), bytes);
}

TEST(SafeWrite, MissingFolderReportsPathAndReason) {
    ScratchFolder dir;
    const fs::path target = dir / "no-such-folder" / "pass.tlm";
    const auto result = tarvik::WriteFileSafely(target, Text("x"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "No such file or directory");
    // Message() is the target path, ": " and the reason.
    EXPECT_EQ(result.Message(), target.string() + ": No such file or directory");
}

TEST(SafeWrite, WriterThatThrowsLeavesOldFileAndNoTemporary) {
    ScratchFolder dir;
    const fs::path target = dir / "pass.csv";
    WriteBytes(target, "old content\r\n");
    EXPECT_THROW(tarvik::WriteFileSafely(target,
                                         [](std::ostream& out) {
                                             // Data has already been sent before the throw. The
                                             // exception must come out of WriteFileSafely
                                             // unchanged, while the target keeps its old bytes.
                                             out << std::string(100000, 'x');
                                             throw std::runtime_error("stop");
                                         }),
                 std::runtime_error);
    EXPECT_EQ(ReadBytes(target), "old content\r\n");
    EXPECT_TRUE(Leftovers(dir.path(), {"pass.csv"}).empty());
}

#ifndef _WIN32
TEST(SafeWrite, ReadOnlyFolderKeepsOldFile) {
    // Root is not stopped by a folder's missing write bit, so the refusal could not be seen.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    ScratchFolder dir;
    const fs::path target = dir / "pass.csv";
    WriteBytes(target, "old");
    // Read and search are allowed, but there is no write on the folder, so nothing new can be
    // created beside the target. The test expects a failure with the old content kept, not a write
    // into the existing file.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const auto result = tarvik::WriteFileSafely(target, Text("new"));
    // Write permission is restored before any check, so ScratchFolder's destructor can still
    // remove the folder.
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "Permission denied");
    EXPECT_EQ(ReadBytes(target), "old");
}

TEST(SafeWrite, DeviceIsWrittenDirectlyAndItsErrorReported) {
    // /dev/full exists and is no regular file: no temporary file beside it, and the write fails
    // with the device's own reason.
    const auto result = tarvik::WriteFileSafely("/dev/full", Text(std::string(100000, 'x')));
    // The device's error comes back in the result instead of as an exception.
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "No space left on device");
}

TEST(SafeWrite, PipeStaysAPipe) {
    ScratchFolder dir;
    const fs::path fifo = dir / "out.pipe";
    // Creates a named pipe with mode 0600. Opening it for writing blocks until a reader opens it,
    // which is why the reader thread starts before the write.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // ReadBytes returns once the writer side closes, so join() below waits for the whole text.
    std::thread reader([&] { received = ReadBytes(fifo); });
    const auto result = tarvik::WriteFileSafely(fifo, Text("line\r\n"));
    reader.join();
    EXPECT_TRUE(result.ok) << result.Message();
    EXPECT_EQ(received, "line\r\n");
    // The target must still be a FIFO afterwards: it was written through, not replaced by a
    // renamed file.
    EXPECT_TRUE(fs::is_fifo(fifo));
}

#endif  // _WIN32

TEST(SafeWrite, DirectoryTargetFails) {
    ScratchFolder dir;
    // A directory stands at the target's name, and the test expects the call to report it instead
    // of replacing it.
    fs::create_directory(dir / "pass.csv");
    const auto result = tarvik::WriteFileSafely(dir / "pass.csv", Text("x"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "Is a directory");
}

TEST(SafeWrite, LinkIsKeptAndItsFileReplaced) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need extra rights on Windows and do not exist under wine";
#endif
    ScratchFolder dir;
    WriteBytes(dir / "real.csv", "old");
    // The link's target is relative, so it resolves inside the same folder.
    fs::create_symlink("real.csv", dir / "link.csv");
    ASSERT_TRUE(tarvik::WriteFileSafely(dir / "link.csv", Text("new")).ok);
    // The link itself survives, and only the file it points to gets the new bytes.
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_EQ(ReadBytes(dir / "real.csv"), "new");
}

TEST(SafeWrite, ReplacedFileKeepsItsPermissions) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no POSIX modes: only the read-only attribute";
#endif
    ScratchFolder dir;
    const fs::path target = dir / "pass.csv";
    WriteBytes(target, "old");
    // Owner read and write plus group read. The replaced file must carry exactly this mode, not
    // whatever a newly created file would get.
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(target, mode);
    ASSERT_TRUE(tarvik::WriteFileSafely(target, Text("new")).ok);
    EXPECT_EQ(fs::status(target).permissions(), mode);
}

TEST(SafeWrite, AppendAddsToTheEnd) {
    ScratchFolder dir;
    const fs::path target = dir / "files.txt";
    // The first call succeeds on a path that does not exist yet, so AppendToFile creates the file.
    ASSERT_TRUE(tarvik::AppendToFile(target, "one\r\n").ok);
    ASSERT_TRUE(tarvik::AppendToFile(target, "two\r\n").ok);
    EXPECT_EQ(ReadBytes(target), "one\r\ntwo\r\n");
    // A missing folder is not created; the call fails with the system's reason.
    const auto failed = tarvik::AppendToFile(dir / "missing" / "files.txt", "x");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.reason, "No such file or directory");
}

#ifdef __linux__
// An export killed in the middle of its write leaves the old file and no temporary file, not even
// a hidden one; the next export of the same target succeeds and leaves nothing either.
TEST(SafeWrite, KilledWriteLeavesNothingBehind) {
    ScratchFolder dir;
    const fs::path target = dir / "out.csv";
    WriteBytes(target, "old content\r\n");
    // fork() makes the SIGKILL end only the child, while the parent stays alive to inspect the
    // folder.
    const pid_t child = ::fork();
    if (child == 0) {
        tarvik::WriteFileSafely(target, [](std::ostream& out) {
            // One mebibyte is written and flushed, so the partial output has reached the file
            // system when the process dies.
            out << std::string(1 << 20, 'x');
            out.flush();
            ::raise(SIGKILL);
        });
        ::_exit(0);
    }
    // A negative pid means fork() itself failed.
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Confirms the child died by the signal and did not reach _exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadBytes(target), "old content\r\n");
    // Comparing with an empty vector prints the names of any leftovers when it fails, which
    // .empty() would not.
    EXPECT_EQ(Leftovers(dir.path(), {"out.csv"}), std::vector<std::string>{});

    ASSERT_TRUE(tarvik::WriteFileSafely(target, Text("new\r\n")).ok);
    EXPECT_EQ(ReadBytes(target), "new\r\n");
    EXPECT_EQ(Leftovers(dir.path(), {"out.csv"}), std::vector<std::string>{});
}
#endif
