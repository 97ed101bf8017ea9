// Runs the built tarvik-decode as a process and compares what it writes with files checked in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cli/RunCli.h"

namespace fs = std::filesystem;

namespace {
const fs::path kData = fs::path(TARVIK_SOURCE_DIR) / "tests" / "data" / "cli";

using ProcessResult = tarvik::testing::CliRun;
using tarvik::testing::ReadBytes;

ProcessResult Decode(const std::string& args) {
    return tarvik::testing::RunDecode(args, fs::temp_directory_path() / ("tarvik-cli-err-" + std::to_string(::getpid())));
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tarvik-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Out(const char* name) const { return (dir / name).string(); }
    fs::path dir;
};
}  // namespace

TEST_F(CliTest, OutputsMatchTheCheckedInFiles) {
    struct Case { const char* prefix; const char* args; };
    const Case cases[] = {
        {"kss", "--locale C"},
        {"satnogs", "--satnogs --locale de_DE"},
    };
    for (const auto& c : cases) {
        const std::string input = (kData / (std::string(c.prefix) == "kss" ? "mini.kss" : "mini_satnogs.csv")).string();
        ProcessResult r = Decode(std::string(c.args) + " --csv '" + Out("o.csv") + "' --hexdump '" + Out("o.hex") + "' --beacons '" +
                       Out("o.bcn") + "' --packets '" + Out("o.pkt") + "' '" + input + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string p = c.prefix;
        EXPECT_EQ(r.out, ReadBytes(kData / (p + ".stdout"))) << p;
        EXPECT_EQ(ReadBytes(Out("o.csv")), ReadBytes(kData / (p + ".csv"))) << p;
        EXPECT_EQ(ReadBytes(Out("o.hex")), ReadBytes(kData / (p + ".hexdump"))) << p;
        EXPECT_EQ(ReadBytes(Out("o.bcn")), ReadBytes(kData / (p + ".beacons"))) << p;
        EXPECT_EQ(ReadBytes(Out("o.pkt")), ReadBytes(kData / (p + ".packets"))) << p;
    }
}

TEST_F(CliTest, AFileOfAnotherKindSaysWhatItLooksLikeAndStandardInputIsAFile) {
    std::ofstream(Out("log.csv")) << "2026-11-03 10:15:05|A0A6A8A2A8A4E0\n";
    std::ofstream(Out("fs.csv")) << "2026-11-03 10:15:05;-91.5\n";
    const struct {
        std::string args;
        const char* says;
    } cases[] = {
        {"'" + Out("log.csv") + "'", "it looks like a Satnogs log: read it with --satnogs"},
        {"'" + Out("fs.csv") + "'", "it looks like a field-strength recording: give it with --continuum"},
    };
    for (const auto& c : cases) {
        const ProcessResult r = Decode(c.args);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    }
#ifndef _WIN32
    // Windows names no file for standard input: there "-" is refused with its reason.
    const ProcessResult fromFile = Decode("--locale C --csv - '" + (kData / "mini.kss").string() + "'");
    const ProcessResult fromInput = Decode("--locale C --csv - - < '" + (kData / "mini.kss").string() + "'");
    EXPECT_EQ(fromInput.status, 0) << fromInput.err;
    EXPECT_EQ(fromInput.out, fromFile.out);
#endif
}

TEST_F(CliTest, FilesAreReadInCaseInsensitiveOrder) {
    // The same capture under three names: records accumulate, and the queue order decides which
    // file's records come first only by name, so compare the record count and the hex dump numbering.
    for (const char* name : {"b.kss", "A.kss", "c.kss"}) fs::copy_file(kData / "mini.kss", dir / name);
    ProcessResult r = Decode("--locale C --hexdump '" + Out("h") + "' '" + Out("c.kss") + "' '" + Out("b.kss") + "' '" + Out("A.kss") + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("records: 6\n"), std::string::npos) << r.out;
    EXPECT_NE(ReadBytes(Out("h")).find("\r\n006: 00 "), std::string::npos);
    // Three files append three runs to the reception map.
    EXPECT_NE(r.out.find("reception map: \xE2\x96\x88.\xE2\x96\x88\xE2\x96\x88.\xE2\x96\x88"), std::string::npos) << r.out;
}

TEST_F(CliTest, ErrorsAndUsage) {
    struct Case { std::string args; int status; const char* errContains; };
    const std::string missing = Out("missing.kss");
    const Case cases[] = {
        {"", 2, "tarvik-decode: no input file\nTry 'tarvik-decode --help'.\n"},
        {"--bogus x.kss", 2, "tarvik-decode: unknown option --bogus\nTry 'tarvik-decode --help'.\n"},
        {"--csv", 2, "tarvik-decode: --csv needs a value\nTry 'tarvik-decode --help'.\n"},
        {"'" + missing + "'", 1, "missing.kss"},
        {"'" + dir.string() + "'", 1, "folder"},
        {"--csv '" + Out("nofolder/x.csv") + "' '" + (kData / "mini.kss").string() + "'", 1, "nofolder/x.csv"},
        {"--csv '" + dir.string() + "' '" + (kData / "mini.kss").string() + "'", 1, "directory"},
        {"--record 2 '" + (kData / "mini.kss").string() + "'", 2, "--record needs --tlm PATH"},
        {"--locale xx_YY '" + (kData / "mini.kss").string() + "'", 2, "--locale xx_YY names no locale"},
        {"--archive a.sqlite -", 2, "- (standard input) cannot be added to the archive"},
        {"- -", 2, "- (standard input) can be read once"},
    };
    for (const auto& c : cases) {
        ProcessResult r = Decode(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.errContains), std::string::npos) << c.args << "\n" << r.err;
    }
    // An input that failed leaves its message alone, without a summary of zeros.
    ProcessResult failed = Decode("'" + missing + "'");
    EXPECT_EQ(failed.out, "") << failed.out;
    EXPECT_NE(failed.err.find("tarvik-decode: cannot read "), std::string::npos) << failed.err;
    ProcessResult help = Decode("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: tarvik-decode"), std::string::npos);
    // Every option has a line of its own.
    for (const char* option : {"--norad ID", "--latitude DEG", "--longitude DEG", "--record N", "--url URL",
                               "--token-file PATH", "--rate N", "--info", "--version"})
        EXPECT_NE(help.out.find(std::string("\n  ") + option), std::string::npos) << option;
    ProcessResult quiet = Decode("--quiet --locale C --csv - '" + (kData / "mini.kss").string() + "'");
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out.find("reception"), std::string::npos) << quiet.out;
    EXPECT_NE(quiet.out.find("\r\n"), std::string::npos) << "the CSV is still there";
    EXPECT_EQ(quiet.err.find("frames:"), std::string::npos) << quiet.err;
    ProcessResult version = Decode("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tarvik-decode 1.0\n");
}

TEST_F(CliTest, DashWritesToStandardOutputAndFailuresKeepOldFiles) {
    ProcessResult r = Decode("--locale C --beacons - '" + (kData / "mini.kss").string() + "'");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, ReadBytes(kData / "kss.beacons").size()), ReadBytes(kData / "kss.beacons"));
    // A read-only folder cannot take the export: the old file stays as it was.
#ifndef _WIN32
    // Windows has no folder permission a user cannot override this way (and root writes anywhere).
    if (::geteuid() != 0) {
        std::ofstream(Out("old.csv")) << "keep me";
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        ProcessResult f = Decode("--csv '" + Out("old.csv") + "' '" + (kData / "mini.kss").string() + "'");
        fs::permissions(dir, fs::perms::owner_all);
        EXPECT_EQ(f.status, 1);
        EXPECT_EQ(ReadBytes(Out("old.csv")), "keep me");
    }
#endif
}

TEST_F(CliTest, DownloadsPicturesFieldStrengthAndTlm) {
    const fs::path samples = fs::path(TARVIK_SOURCE_DIR) / "samples";
    if (!fs::exists(samples / "tarvik_pass.kss")) GTEST_SKIP() << "no sample pass";
    const std::string work = Out("work");
    ProcessResult r = Decode("--locale C --downloads '" + work + "' --images 1203 --continuum '" +
                             (samples / "tarvik_pass_fs1.csv").string() + "' --continuum '" +
                             (samples / "tarvik_pass_fs2.csv").string() + "' --samples '" + Out("s.txt") +
                             "' --tlm '" + Out("r.tlm") + "' --record 2 '" + (samples / "tarvik_pass.kss").string() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    // "auto" wrote every download and listed each with its absolute path.
    const std::string index = ReadBytes(fs::path(work) / "files.txt");
    EXPECT_NE(index.find((fs::absolute(work) / "files" / "01203.bin").string() + "  ("), std::string::npos) << index;
    EXPECT_NE(index.find("- image data\r\n"), std::string::npos);
    // The complete download's picture is cut out byte for byte as the generator wrote it.
    EXPECT_EQ(ReadBytes(fs::path(work) / "images" / "tarvik_img_1.jpg"), ReadBytes(samples / "tarvik_pass_download_01203.jpg"));
    EXPECT_NE(r.out.find("\n001 | &H"), std::string::npos) << r.out;
    // The run says what it wrote: each download, whole or not, and each picture.
    const fs::path files = fs::absolute(work);
    for (const std::string line : {"wrote " + (files / "files" / "01203.bin").string() + " (4787 bytes): complete\n",
                                   "wrote " + (files / "files" / "01204.bin").string() + " (4649 bytes): 4 packets missing\n",
                                   "wrote " + (files / "images" / "tarvik_img_1.jpg").string() + " (picture 1 of 01203)\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    // A picture with packets missing is said to be so, as the window's image box says it.
    const ProcessResult broken = Decode("--downloads '" + work + "' --images 01204 '" + (samples / "tarvik_pass.kss").string() + "'");
    EXPECT_NE(broken.out.find("\npicture 1 of 01204 could not be decoded: 4 packets missing\n"), std::string::npos) << broken.out;
    // Merged samples: one CR LF line per distinct second.
    const std::string merged = ReadBytes(Out("s.txt"));
    EXPECT_FALSE(merged.empty());
    EXPECT_EQ(merged.substr(merged.size() - 2), "\r\n");
    const std::string tlm = ReadBytes(Out("r.tlm"));
    EXPECT_EQ(tlm.substr(0, 24), "Tarvik Telemetry Decoder");
    EXPECT_NE(tlm.find("\r\nUNIXTime                        2026-"), std::string::npos) << tlm;

    ProcessResult missing = Decode("--tlm '" + Out("x.tlm") + "' --record 100000 '" + (samples / "tarvik_pass.kss").string() + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_FALSE(fs::exists(Out("x.tlm")));
    ProcessResult noFs = Decode("--continuum '" + Out("nope.csv") + "' --samples '" + Out("s2.txt") + "'");
    EXPECT_EQ(noFs.status, 1);
    EXPECT_NE(noFs.err.find("nope.csv"), std::string::npos);
}

// Names outside any one code page: on Windows such a path reaches the program only as wide text,
// and every file it opens, writes and names must keep it.
TEST_F(CliTest, PathsOutsideAnyOneCodePageAreReadWrittenAndNamed) {
    const fs::path folder = dir / fs::path(u8"Łódź Пасс");
    fs::create_directories(folder);
    const fs::path capture = folder / fs::path(u8"pass ž.kss");
    const fs::path csv = folder / fs::path(u8"out ž.csv");
    const fs::path work = folder / fs::path(u8"работа");
    fs::copy_file(kData / "mini.kss", capture);
    const auto text = [](const fs::path& p) {
        const std::u8string u = p.u8string();
        return std::string(u.begin(), u.end());
    };
    ProcessResult r = Decode("--locale C --csv '" + text(csv) + "' --downloads '" + text(work) + "' '" + text(capture) + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(csv), ReadBytes(kData / "kss.csv"));
    EXPECT_TRUE(fs::exists(work / "files.txt"));
    EXPECT_NE(r.out.find("wrote " + text(work / "files")), std::string::npos) << r.out;
    // A file it cannot read is named in the message as the user wrote it.
    r = Decode("'" + text(folder / fs::path(u8"нет.kss")) + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(text(folder / fs::path(u8"нет.kss"))), std::string::npos) << r.err;
}
