// Bad input and failing outputs, run through the built tarvik-decode as a user would meet them.
// Every row must end without a crash or a hang, name the file at fault on standard error, leave
// every file that existed before exactly as it was, and write nothing that the row does not allow.
#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/cli/RunCli.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = fs::path(TARVIK_SOURCE_DIR);
const fs::path kCliData = kSource / "tests" / "data" / "cli";
const fs::path kSamplePass = kSource / "samples" / "tarvik_pass.kss";

using tarvik::testing::Junk;
using tarvik::testing::ReadBytes;
using tarvik::testing::WriteBytes;

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

using Outcome = tarvik::testing::CliRun;

Outcome Decode(const std::string& args, const fs::path& scratch) {
#ifndef _WIN32
    // A descriptor beyond the three standard ones is the shell's to open.
    if (args.find("3>>") != std::string::npos)
        return tarvik::testing::RunDecodeInShell("--locale C " + args,
                                                 scratch.parent_path() / (scratch.filename().string() + ".stderr"));
#endif
    return tarvik::testing::RunDecode("--locale C " + args);
}

// Every regular file under the folder with its bytes, folders as "<dir>".
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).generic_string();
        files[rel] = e.is_directory() ? std::string("<dir>") : ReadBytes(e.path());
    }
    return files;
}

// The mini Satnogs log with NUL bytes put into the time and the hex text of its second line.
std::string LogWithNulBytes() {
    std::string log = ReadBytes(kCliData / "mini_satnogs.csv");
    const std::size_t second = log.find('\n') + 1;
    log[second + 4] = '\0';
    log[second + 40] = '\0';
    log[second + 41] = '\0';
    return log;
}

struct Row {
    const char* name;
    // Lays out the scratch folder and returns the command-line arguments.
    std::function<std::string(const fs::path& dir)> prepare;
    // Texts that standard error must hold: the file at fault, relative to the folder.
    std::vector<std::string> errNames;
    // -1: the run may succeed with a warning (0) or fail (1); otherwise the exit status.
    int status;
    // New files the row may leave (relative to the folder, generic form, prefix match).
    std::vector<std::string> mayCreate = {};
    // Extra checks on the finished run.
    std::function<void(const fs::path& dir, const Outcome& run)> check = {};
    // Files that existed before and that the row may change or remove (prefix match).
    std::vector<std::string> mayChange = {};
};

// Test names show the row's name rather than its bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const std::string k50MB(50u << 20, '0');

// Existing exports of an earlier run, which a failed run must leave as they are.
std::string WithEarlierExports(const fs::path& d) {
    for (const char* name : {"pass.csv", "pass.hex", "pass.bcn", "pass.tlm", "pass.smp"})
        WriteBytes(d / name, std::string("earlier ") + name + "\r\n");
    return "--csv " + Quote(d / "pass.csv") + " --hexdump " + Quote(d / "pass.hex") + " --beacons " +
           Quote(d / "pass.bcn") + " --tlm " + Quote(d / "pass.tlm") + " --samples " + Quote(d / "pass.smp");
}

// A log that standard output is appended to, and the target naming that stream.
Row AppendedThroughAStream(const char* name, const char* target, const char* redirect) {
    return {name,
            [=](const fs::path& d) {
                WriteBytes(d / "log.txt", "earlier line\r\n");
                return std::string("--csv ") + target + " " + Quote(kCliData / "mini.kss") + " " + redirect + " " +
                       Quote(d / "log.txt");
            },
            {}, 0, {},
            [](const fs::path& d, const Outcome&) {
                const std::string log = ReadBytes(d / "log.txt");
                EXPECT_EQ(log.rfind("earlier line\r\n", 0), 0u) << log;
                EXPECT_NE(log.find(ReadBytes(kCliData / "kss.csv")), std::string::npos) << log;
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(d / "log.txt")));
            },
            {"log.txt"}};
}

const Row kRows[] = {
    // Inputs that cannot be read at all.
    {"MissingKissFile", [](const fs::path& d) { return Quote(d / "missing.kss"); }, {"missing.kss"}, 1},
    {"MissingSatnogsLog", [](const fs::path& d) { return "--satnogs " + Quote(d / "missing.csv"); }, {"missing.csv"}, 1},
    {"MissingFieldStrengthFile",
     [](const fs::path& d) { return "--continuum " + Quote(d / "missing_fs.csv"); }, {"missing_fs.csv"}, 1},
    {"FolderAsKissFile",
     [](const fs::path& d) { fs::create_directory(d / "pass.kss"); return Quote(d / "pass.kss"); }, {"pass.kss"}, 1},
    {"FolderAsSatnogsLog",
     [](const fs::path& d) { fs::create_directory(d / "log.csv"); return "--satnogs " + Quote(d / "log.csv"); },
     {"log.csv"}, 1},
    {"FolderAsFieldStrengthFile",
     [](const fs::path& d) { fs::create_directory(d / "fs.csv"); return "--continuum " + Quote(d / "fs.csv"); },
     {"fs.csv"}, 1},
    // Inputs that can be read but hold nothing this program understands.
    {"EmptyKissFile", [](const fs::path& d) { WriteBytes(d / "empty.kss", ""); return Quote(d / "empty.kss"); },
     {"empty.kss"}, -1},
    {"EmptySatnogsLog",
     [](const fs::path& d) { WriteBytes(d / "empty.csv", ""); return "--satnogs " + Quote(d / "empty.csv"); },
     {"empty.csv"}, -1},
    {"EmptyFieldStrengthFile",
     [](const fs::path& d) { WriteBytes(d / "empty_fs.csv", ""); return "--continuum " + Quote(d / "empty_fs.csv"); },
     {"empty_fs.csv"}, 1},
    {"BinaryJunkAsSatnogsLog",
     [](const fs::path& d) { WriteBytes(d / "junk.csv", Junk(64 << 10, 1)); return "--satnogs " + Quote(d / "junk.csv"); },
     {"junk.csv"}, -1},
    {"BinaryJunkAsFieldStrengthFile",
     [](const fs::path& d) { WriteBytes(d / "junk_fs.csv", Junk(64 << 10, 2)); return "--continuum " + Quote(d / "junk_fs.csv"); },
     {"junk_fs.csv"}, 1},
    {"KissCaptureOfOnlyFends",
     [](const fs::path& d) { WriteBytes(d / "fends.kss", std::string(4096, '\xC0')); return Quote(d / "fends.kss"); },
     {"fends.kss"}, -1},
    {"FiftyMegabyteLineAsKissFile",
     [](const fs::path& d) { WriteBytes(d / "line.kss", k50MB); return Quote(d / "line.kss"); }, {"line.kss"}, -1},
    {"FiftyMegabyteLineAsSatnogsLog",
     [](const fs::path& d) { WriteBytes(d / "line.csv", k50MB); return "--satnogs " + Quote(d / "line.csv"); },
     {"line.csv"}, -1},
    {"FiftyMegabyteLineAsFieldStrengthFile",
     [](const fs::path& d) { WriteBytes(d / "line_fs.csv", k50MB); return "--continuum " + Quote(d / "line_fs.csv"); },
     {"line_fs.csv"}, 1},
    // A damaged line costs at most that line: the log's other frames are decoded and exported whole.
    {"NulBytesInsideALogLine",
     [](const fs::path& d) {
         // Not "nul.csv": Windows reads that name as its null device.
         WriteBytes(d / "nul_bytes.csv", LogWithNulBytes());
         return "--satnogs --csv " + Quote(d / "nul_out.csv") + " " + Quote(d / "nul_bytes.csv");
     },
     {}, 0, {"nul_out.csv"},
     [](const fs::path& d, const Outcome& run) {
         EXPECT_NE(run.out.find("records: "), std::string::npos) << run.out;
         EXPECT_EQ(run.out.find("records: 0\n"), std::string::npos) << run.out;
         const std::string csv = ReadBytes(d / "nul_out.csv");
         EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
     }},
    // A number too large for a double does not convert: Sat_AZ keeps the value it had, never "inf".
    {"MetadataWithAFourHundredDigitAzimuth",
     [](const fs::path& d) {
         std::string capture = ReadBytes(kCliData / "mini.kss");
         capture.replace(capture.find("181.5"), 5, std::string(400, '9'));
         WriteBytes(d / "az.kss", "\xC0\x09" "CQ asy: 2026-11-03 10:14:00.000 UTC;42.25;1;2\xC0" + capture);
         return "--csv " + Quote(d / "az.csv") + " " + Quote(d / "az.kss");
     },
     {}, 0, {"az.csv"},
     [](const fs::path& d, const Outcome&) {
         std::string expected = ReadBytes(kCliData / "kss.csv");
         expected.replace(expected.find("181.50"), 6, "42.25");
         EXPECT_EQ(ReadBytes(d / "az.csv"), expected);
     }},
    // A run in which an input fails writes no file at all: the exports of an earlier run stay.
    {"FailingInputWithExistingExports",
     [](const fs::path& d) { return WithEarlierExports(d) + " " + Quote(kCliData / "mini.kss") + " " + Quote(d / "typo.kss"); },
     {"typo.kss"}, 1},
    {"FailingFieldStrengthFileWithExistingExports",
     [](const fs::path& d) {
         return WithEarlierExports(d) + " --continuum " + Quote(d / "typo_fs.csv") + " " + Quote(kCliData / "mini.kss");
     },
     {"typo_fs.csv"}, 1},
    // A field-strength file from a pipe is read once, so it is read whole.
    {"FieldStrengthFileFromAPipe",
     [](const fs::path& d) {
         WriteBytes(d / "fs.csv", "2018-03-07 21:45:09,-97.5\r\n2018-03-07 21:45:10,-96.5\r\n");
         return "--continuum /dev/stdin --samples " + Quote(d / "s.smp") + " < " + Quote(d / "fs.csv");
     },
     {}, 0, {"s.smp"},
     [](const fs::path& d, const Outcome&) {
         EXPECT_EQ(ReadBytes(d / "s.smp"), "2018-03-07 21:45:09;-97.5\r\n2018-03-07 21:45:10;-96.5\r\n");
     }},
    // Read once, a pipe's lines before its first sample line wait for it and are merged in order.
    {"FieldStrengthFileWithAHeaderFromAPipe",
     [](const fs::path& d) {
         WriteBytes(d / "fs.csv", "time,level\r\n2018-03-07 21:45:09,-97.5\r\n");
         return "--continuum /dev/stdin --samples " + Quote(d / "s.smp") + " < " + Quote(d / "fs.csv");
     },
     {}, 0, {"s.smp"},
     [](const fs::path& d, const Outcome&) {
         EXPECT_EQ(ReadBytes(d / "s.smp"), "time;level\r\n2018-03-07 21:45:09;-97.5\r\n");
     }},
    {"JunkFieldStrengthFileFromAPipe",
     [](const fs::path& d) {
         WriteBytes(d / "junk_fs.csv", Junk(64 << 10, 3));
         return "--continuum /dev/stdin --samples " + Quote(d / "s.smp") + " < " + Quote(d / "junk_fs.csv");
     },
     {"/dev/stdin"}, 1},
    // Standard output is an output: a full disk is an error, not a cut CSV and exit 0.
    {"CsvToStandardOutputOnAFullDisk",
     [](const fs::path&) { return "--csv - " + Quote(kCliData / "mini.kss") + " > /dev/full"; },
     {"standard output"}, 1},
    {"SummaryToStandardOutputOnAFullDisk",
     [](const fs::path&) { return Quote(kCliData / "mini.kss") + " > /dev/full"; }, {"standard output"}, 1},
    // A target naming standard output or error is written through that stream, never renamed
    // over the file the stream goes to.
    AppendedThroughAStream("DevStdoutAppendedToALog", "/dev/stdout", ">>"),
    AppendedThroughAStream("DevFdOneAppendedToALog", "/dev/fd/1", ">>"),
    AppendedThroughAStream("ProcSelfFdOneAppendedToALog", "/proc/self/fd/1", ">>"),
    AppendedThroughAStream("DevFdThreeAppendedToALog", "/dev/fd/3", "3>>"),
    // A killed export on a file system without unnamed files left its temporary file behind: the
    // next export of the same target removes it, and touches no other file.
    {"RerunAfterAKilledExport",
     [](const fs::path& d) {
         WriteBytes(d / ".out.csv.0123456789abcdef.tmp", "half a CSV");
         WriteBytes(d / ".other.csv.0123456789abcdef.tmp", "someone else's");
         return "--csv " + Quote(d / "out.csv") + " " + Quote(kCliData / "mini.kss");
     },
     {}, 0, {"out.csv"},
     [](const fs::path& d, const Outcome&) {
         EXPECT_FALSE(fs::exists(d / ".out.csv.0123456789abcdef.tmp"));
         EXPECT_EQ(ReadBytes(d / "out.csv"), ReadBytes(kCliData / "kss.csv"));
     },
     {".out.csv."}},
    // A target that is a link to nothing is refused, not replaced by a plain file.
    {"ExportThroughADanglingLink",
     [](const fs::path& d) {
         fs::create_symlink(d / "nowhere" / "out.csv", d / "out.csv");
         return "--csv " + Quote(d / "out.csv") + " " + Quote(kCliData / "mini.kss");
     },
     {"out.csv"}, 1, {},
     [](const fs::path& d, const Outcome&) { EXPECT_TRUE(fs::is_symlink(fs::symlink_status(d / "out.csv"))); }},
    // Lines longer than 1 MiB are skipped with one warning per file; the other lines count.
    {"OverlongLinesInASatnogsLog",
     [](const fs::path& d) {
         const std::string log = ReadBytes(kCliData / "mini_satnogs.csv");
         WriteBytes(d / "long.csv", std::string(3 << 20, 'x') + "\n" + log + std::string(2 << 20, 'y') + "\r\n");
         return "--satnogs " + Quote(d / "long.csv");
     },
     {"long.csv: 2 lines longer than 1 MiB were skipped"}, 0, {},
     [](const fs::path&, const Outcome& run) { EXPECT_EQ(run.out.find("records: 0\n"), std::string::npos) << run.out; }},
    {"OverlongLineInAFieldStrengthFile",
     [](const fs::path& d) {
         WriteBytes(d / "long_fs.csv", "2018-03-07 21:45:09,-97.5\r\n" + std::string(3 << 20, '1') + "\r\n");
         return "--continuum " + Quote(d / "long_fs.csv") + " --samples " + Quote(d / "s.smp");
     },
     {"long_fs.csv: a line longer than 1 MiB was skipped"}, 0, {"s.smp"},
     [](const fs::path& d, const Outcome&) { EXPECT_EQ(ReadBytes(d / "s.smp"), "2018-03-07 21:45:09;-97.5\r\n"); }},
    // Exports that cannot be written: nothing is created, and the decoding itself still reports.
    {"ExportIntoAMissingFolder",
     [](const fs::path& d) { return "--csv " + Quote(d / "nofolder" / "out.csv") + " " + Quote(kCliData / "mini.kss"); },
     {"nofolder/out.csv"}, 1, {},
     [](const fs::path&, const Outcome& run) { EXPECT_NE(run.out.find("records: 2\n"), std::string::npos) << run.out; }},
    {"ExportIntoAFolderThatIsAFile",
     [](const fs::path& d) {
         WriteBytes(d / "plain", "a file, not a folder");
         return "--tlm " + Quote(d / "plain" / "out.tlm") + " " + Quote(kCliData / "mini.kss");
     },
     {"plain/out.tlm"}, 1},
    {"ExportOverAFolder",
     [](const fs::path& d) {
         fs::create_directory(d / "out.csv");
         return "--csv " + Quote(d / "out.csv") + " " + Quote(kCliData / "mini.kss");
     },
     {"out.csv"}, 1},
    // An export named like an input file would destroy the capture it came from.
    {"CsvExportNamedAsTheSatnogsLog",
     [](const fs::path& d) {
         fs::copy_file(kCliData / "mini_satnogs.csv", d / "log.csv");
         return "--satnogs --csv " + Quote(d / "log.csv") + " " + Quote(d / "log.csv");
     },
     {"log.csv"}, 1},
    {"HexDumpNamedAsTheKissCaptureBySomeOtherSpelling",
     [](const fs::path& d) {
         fs::copy_file(kCliData / "mini.kss", d / "pass.kss");
         fs::create_directory(d / "sub");
         return "--hexdump " + Quote(d / "sub" / ".." / "pass.kss") + " " + Quote(d / "pass.kss");
     },
     {"pass.kss"}, 1},
    {"SamplesNamedAsTheFieldStrengthFile",
     [](const fs::path& d) {
         WriteBytes(d / "fs.csv", "2018-03-07 21:45:09,-97.5\r\n2018-03-07 21:45:10,-96.5\r\n");
         return "--continuum " + Quote(d / "fs.csv") + " --samples " + Quote(d / "fs.csv");
     },
     {"fs.csv"}, 1},
    // The work folder's files, images and files.txt in the way.
    {"FilesFolderIsAFile",
     [](const fs::path& d) {
         fs::create_directory(d / "work");
         WriteBytes(d / "work" / "files", "not a folder");
         return "--downloads " + Quote(d / "work") + " " + Quote(kSamplePass);
     },
     {"work/files"}, 1},
    {"ImagesFolderIsAFile",
     [](const fs::path& d) {
         fs::create_directory(d / "work");
         WriteBytes(d / "work" / "images", "not a folder");
         return "--downloads " + Quote(d / "work") + " --images 1203 " + Quote(kSamplePass);
     },
     {"work/images"}, 1, {"work/files"}},
    // Pictures asked for from a download these captures do not hold: the file an earlier run
    // assembled must not be replaced by an empty one.
    {"ImagesOfADownloadNotInTheCaptures",
     [](const fs::path& d) {
         fs::create_directories(d / "work" / "files");
         fs::copy_file(kSource / "samples" / "tarvik_pass_download_01203.jpg", d / "work" / "files" / "01203.bin");
         return "--downloads " + Quote(d / "work") + " --images 1203 " + Quote(kCliData / "mini.kss");
     },
     {"01203"}, -1, {"work/files", "work/images"}},
    {"DownloadIndexIsAFolder",
     [](const fs::path& d) {
         fs::create_directories(d / "work" / "files.txt");
         return "--downloads " + Quote(d / "work") + " " + Quote(kSamplePass);
     },
     {"work/files.txt"}, 1, {"work/files"}},
};

class ErrorTable : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tarvik-errors-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_P(ErrorTable, NamesTheFileAndLosesNothing) {
    const Row& row = GetParam();
    if (!fs::exists(kSamplePass)) GTEST_SKIP() << "no sample pass";
#ifdef _WIN32
    if (std::string(row.name).find("Link") != std::string::npos)
        GTEST_SKIP() << "symbolic links need an administrator or developer mode on Windows";
#endif
    const std::string args = row.prepare(dir);
#ifdef _WIN32
    if (args.find("/dev/") != std::string::npos || args.find("/proc/") != std::string::npos)
        GTEST_SKIP() << "/dev and /proc are Linux's: Windows has no such files to give as a path";
#endif
    const auto before = Snapshot(dir);

    const Outcome run = Decode(args, dir);

    ASSERT_TRUE(run.exited) << "crashed\n" << run.err;
    if (row.status >= 0) EXPECT_EQ(run.status, row.status) << run.err;
    else EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status << "\n" << run.err;
    EXPECT_EQ(run.err.find("usage:"), std::string::npos) << run.err;
    for (const std::string& name : row.errNames)
        EXPECT_NE(run.err.find(fs::path(name).make_preferred().string()), std::string::npos)
            << "standard error does not name " << name << ":\n" << run.err;

    const auto after = Snapshot(dir);
    auto mayChange = [&](const std::string& name) {
        for (const std::string& prefix : row.mayChange)
            if (name.rfind(prefix, 0) == 0) return true;
        return false;
    };
    for (const auto& [name, bytes] : before) {
        if (mayChange(name)) continue;
        auto it = after.find(name);
        ASSERT_NE(it, after.end()) << name << " was removed";
        EXPECT_TRUE(it->second == bytes) << name << " was changed";
    }
    for (const auto& [name, bytes] : after) {
        if (before.count(name)) continue;
        bool allowed = false;
        for (const std::string& prefix : row.mayCreate) allowed = allowed || name.rfind(prefix, 0) == 0;
        EXPECT_TRUE(allowed) << name << " was left behind";
    }
    if (row.check) row.check(dir, run);
}

INSTANTIATE_TEST_SUITE_P(Rows, ErrorTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace

#ifdef __linux__
// Faults that need the shell around the run: a small full file system, a deep folder, the
// memory of a child process.
namespace {

class ShellRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tarvik-shell-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        Sh("rm -rf " + Quote(dir));
        fs::create_directories(dir);
    }
    // rm copes with folders too deep for a full path, which remove_all does not.
    void TearDown() override { Sh("rm -rf " + Quote(dir)); }
    static int Sh(const std::string& command) {
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string Exe() { return Quote(TARVIK_DECODE_EXE); }
    fs::path dir;
};

// The largest memory the decoder held at once, in KiB, or -1. GNU time takes it from the rusage of
// its own child: a process forked from this test would count the test's pages too.
long PeakKib(const fs::path& folder, const std::string& arguments) {
    const fs::path figure = folder / "peak.txt";
    const std::string command = "/usr/bin/time -f %M -o " + Quote(figure) + " " + Quote(TARVIK_DECODE_EXE) + " " +
                                arguments + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return -1;
    return std::atol(ReadBytes(figure).c_str());
}

}  // namespace

// A full disk while files.txt grows: the line is appended whole or not at all. A 12 KiB file
// system holds the old index (one page) and the first download (two pages) and nothing more.
TEST_F(ShellRun, FullDiskWhileAppendingToTheDownloadIndexLeavesItAsItWas) {
    if (!fs::exists(kSamplePass)) GTEST_SKIP() << "no sample pass";
    const fs::path work = dir / "work";
    fs::create_directories(work);
    const std::string index = std::string(4074, 'x') + "\r\n";
    WriteBytes(dir / "index.txt", index);
    WriteBytes(dir / "full.sh", "mount -t tmpfs -o size=12k tmpfs work || exit 77\n"
                                "mkdir work/files && cp index.txt work/files.txt\n" +
                                    Exe() + " --downloads work " + Quote(kSamplePass) + " >/dev/null 2>err\n"
                                    "echo $? >status\n"
                                    "cp work/files.txt after.txt\n"
                                    "umount work\n");
    const int status = Sh("cd " + Quote(dir) + " && unshare -m sh full.sh 2>/dev/null");
    if (status != 0 || !fs::exists(dir / "status"))
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs unshare and mount rights)";
    EXPECT_EQ(ReadBytes(dir / "status"), "1\n");
    EXPECT_NE(ReadBytes(dir / "err").find("files.txt"), std::string::npos) << ReadBytes(dir / "err");
    const std::string after = ReadBytes(dir / "after.txt");
    EXPECT_TRUE(after == index) << "files.txt is " << after.size() << " bytes, was " << index.size();
}

// A relative path is opened as given: its folder's full path may be longer than the system takes.
TEST_F(ShellRun, RelativePathInsideAFolderDeeperThanTheLongestFullPath) {
    // 24 folders of 200 characters: 4,800 characters below the scratch folder. bash, not sh: it
    // falls back to the relative name where the full path is too long for chdir.
    WriteBytes(dir / "deep.sh", "for i in $(seq 24); do mkdir " + std::string(200, 'd') + " && cd " + std::string(200, 'd') +
                                    " || exit 1; done\n"
                                    "cp " + Quote(kCliData / "mini.kss") + " pass.kss || exit 1\n" +
                                    Exe() + " --locale C --csv out.csv pass.kss >/dev/null 2>" + Quote(dir / "err") +
                                    " || exit 1\n"
                                    "cp out.csv " + Quote(dir / "out.csv") + "\n");
    ASSERT_EQ(Sh("cd " + Quote(dir) + " && bash deep.sh"), 0) << ReadBytes(dir / "err");
    EXPECT_EQ(ReadBytes(dir / "out.csv"), ReadBytes(kCliData / "kss.csv"));
}

// Memory stays bounded whatever the size of a Satnogs log or a field-strength file: a 128 MiB
// log of other stations' frames and a 128 MiB one-line field-strength file take no more than a
// small file does, give or take the blocks they are read in.
TEST_F(ShellRun, BigInputsAreReadInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's shadow and quarantine memory say nothing about the program's own";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "a sanitizer's shadow and quarantine memory say nothing about the program's own";
#endif
#endif
    const std::string line = "2026-11-03 10:15:02," + std::string(80, 'A') + "\r\n";
    {
        std::ofstream log(dir / "big.csv", std::ios::binary);
        std::string block;
        for (int i = 0; i < 10000; ++i) block += line;
        while (log.tellp() < (128 << 20)) log << block;
        std::ofstream fs(dir / "big_fs.csv", std::ios::binary);
        fs << "2018-03-07 21:45:09,-97.5\r\n";  // a recording, whose second line is 128 MiB long
        const std::string digits(1 << 20, '7');
        for (int i = 0; i < 128; ++i) fs << digits;
    }
    WriteBytes(dir / "small.csv", line);
    WriteBytes(dir / "small_fs.csv", "2018-03-07 21:45:09,-97.5\r\n");
    if (!fs::exists("/usr/bin/time")) GTEST_SKIP() << "GNU time is not installed";
    auto run = [&](const char* log, const char* fs) {
        return PeakKib(dir, "--satnogs " + Quote(dir / log) + " --continuum " + Quote(dir / fs));
    };
    const long small = run("small.csv", "small_fs.csv");
    const long big = run("big.csv", "big_fs.csv");
    ASSERT_GT(small, 0);
    ASSERT_GT(big, 0);
    RecordProperty("peak_kib_small", std::to_string(small));
    RecordProperty("peak_kib_big", std::to_string(big));
    EXPECT_LT(big - small, 16 * 1024) << "peak " << big << " KiB against " << small << " KiB for small files";
}
#endif
