// Adding a file to the archive reads it with the reader that decodes it: for every input, decoding
// it from the archive gives what decoding the file gives, and the lines the reader skips are said.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tests/cli/RunCli.h"

namespace fs = std::filesystem;

namespace {

using tarvik::testing::ReadBytes;
using tarvik::testing::WriteBytes;

const fs::path kSamples = fs::path(TARVIK_SOURCE_DIR) / "samples";
const fs::path kCliData = fs::path(TARVIK_SOURCE_DIR) / "tests" / "data" / "cli";
const fs::path kRealData = fs::path(TARVIK_SOURCE_DIR) / ".." / "shared" / "realdata";

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

// The sample log's lines without their line ends.
std::vector<std::string> SampleLogLines() {
    std::vector<std::string> lines;
    const std::string text = ReadBytes(kSamples / "tarvik_pass_satnogs.csv");
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

// The sample log with each line changed by edit and ended by end.
std::string Variant(const std::function<std::string(std::string)>& edit, const std::string& end = "\r\n") {
    std::string text;
    for (const std::string& line : SampleLogLines()) text += edit(line) + end;
    return text;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class ArchiveReadersTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tarvik-archive-readers-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    tarvik::testing::CliRun Decode(const std::string& args) { return tarvik::testing::RunDecode(args, dir / "err.txt"); }
    fs::path dir;
};

// The outputs both ways of decoding give alike: a log decodes in log mode, its hex dump and packet
// log differ from a capture's by design, its records and downloads do not.
std::string Outputs(const fs::path& dir, const std::string& prefix, bool log) {
    std::string args = "--locale C";
    std::vector<const char*> kinds = {"csv", "beacons", "missing"};
    if (!log) kinds.insert(kinds.end(), {"hexdump", "packets"});
    for (const char* o : kinds) args += std::string(" --") + o + " " + Q(dir / (prefix + "." + o));
    return args;
}

TEST_F(ArchiveReadersTest, EveryInputDecodesFromTheArchiveAsFromItsFile) {
    const fs::path variants = dir / "inputs";
    fs::create_directories(variants);
    const struct {
        const char* what;
        fs::path file;
        std::string text;  // written to file when not empty
        bool log;
        int skipped;       // lines the reader skips, as the add summary says them
    } cases[] = {
        {"the sample capture", kSamples / "tarvik_pass.kss", "", false, 0},
        {"a small capture", kCliData / "mini.kss", "", false, 0},
        {"a capture of another satellite", kRealData / "kiss_qb01_tartu_2017-05-17_2123.kss", "", false, 0},
        {"the sample log", kSamples / "tarvik_pass_satnogs.csv", "", true, 6},
        {"a small log", kCliData / "mini_satnogs.csv", "", true, -1},
        {"a log of another satellite", kRealData / "satnogs_db_lightsail-2_44420_first200lines.csv", "", true, -1},
        {"LF line ends", variants / "lf.csv", Variant([](std::string l) { return l; }, "\n"), true, 6},
        {"trailing blanks", variants / "blanks.csv", Variant([](std::string l) { return l + "   "; }), true, 6},
        {"lower-case hex", variants / "lower.csv", Variant([](std::string l) { return Lower(l); }), true, 59},
        {"odd-length hex", variants / "odd.csv", Variant([](std::string l) { return l.substr(0, l.size() - 1); }), true, 6},
        {"a header and junk lines", variants / "junk.csv",
         "timestamp|frame\r\n" + Variant([](std::string l) { return l; }) + "junk\r\n\r\n2026-11-03 10:99:99|" +
             "86A2404040406092ACA2B4B040E103F0\r\n",
         true, 9},
    };
    for (const auto& c : cases) {
        if (!c.text.empty()) WriteBytes(c.file, c.text);
        // The real captures and logs lie beside the checkout, not in it: a clone may lack them.
        if (!fs::exists(c.file)) {
            std::cout << "left out (not here): " << c.file.string() << "\n";
            continue;
        }
        const fs::path archive = dir / "archive.sqlite";
        fs::remove(archive);
        const std::string satnogs = c.log ? "--satnogs " : "";
        const auto direct = Decode(Outputs(dir, "file", c.log) + " " + satnogs + Q(c.file));
        const auto added = Decode("--archive " + Q(archive) + " --callsign K1ABC " + satnogs + Q(c.file));
        ASSERT_EQ(added.status, 0) << c.what << ": " << added.err;
        const auto fromArchive = Decode(Outputs(dir, "archive", c.log) + " --from-archive " + Q(archive));
        ASSERT_EQ(fromArchive.status, 0) << c.what << ": " << fromArchive.err;
        for (const char* o : {"csv", "beacons", "missing", "hexdump", "packets"}) {
            if (c.log && (std::string(o) == "hexdump" || std::string(o) == "packets")) continue;
            EXPECT_EQ(ReadBytes(dir / (std::string("file.") + o)), ReadBytes(dir / (std::string("archive.") + o)))
                << c.what << ": " << o;
        }
        if (c.skipped > 0) {
            EXPECT_NE(added.out.find(", " + std::to_string(c.skipped) + " log lines skipped (no frame of the satellite)"),
                      std::string::npos) << c.what << ": " << added.out;
        } else if (c.skipped == 0) {
            EXPECT_EQ(added.out.find("skipped"), std::string::npos) << c.what << ": " << added.out;
        }
    }
}

TEST_F(ArchiveReadersTest, ALogWhoseLinesEndInBlanksIsArchivedWhole) {
    const fs::path log = dir / "blanks.csv";
    WriteBytes(log, Variant([](std::string l) { return l + "  "; }));
    const auto added = Decode("--archive " + Q(dir / "a.sqlite") + " --callsign K1ABC --satnogs " + Q(log));
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_NE(added.out.find("archive: 53 receptions added"), std::string::npos) << added.out;
    // Decoding it says the lines it passed over, not only the archive.
    const auto decoded = Decode("--satnogs " + Q(log));
    EXPECT_NE(decoded.err.find("6 lines hold no frame of the satellite and were skipped"), std::string::npos) << decoded.err;
}

}  // namespace
