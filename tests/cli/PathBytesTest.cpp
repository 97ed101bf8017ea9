// File names are bytes on Linux: a name that is not UTF-8 (a Latin-1 folder, a stray byte) must
// work as any other, wherever the command line takes a path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/RunCli.h"
#include "tests/core/ScratchFolder.h"

namespace tarvik::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kMini = fs::path(TARVIK_SOURCE_DIR) / "tests" / "data" / "cli" / "mini.kss";

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

struct PathCase {
    const char* name;
    const char* file;     // the name that is not UTF-8, in the scratch folder
    const char* options;  // before the input; %s stands for the quoted path of file
    bool fileIsInput;     // file is a copy of the capture given as input
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class PathBytesTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathBytesTest, IsUsedAsItIsWithoutACrash) {
    ScratchFolder dir;
    const fs::path file = dir / GetParam().file;
    std::string options = GetParam().options;
    options.replace(options.find("%s"), 2, Quote(file));
    std::string input = Quote(kMini);
    if (GetParam().fileIsInput) {
        WriteBytes(file, ReadBytes(kMini));
        input.clear();
    }
    const CliRun r = RunDecodeInShell(options + " " + input, dir / "err");
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(ReadBytes(file).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathBytesTest,
    ::testing::Values(
        // Port 1 of the loopback address refuses: with no wait, each frame is tried once and stays queued.
        PathCase{"Queue", "q\xff.txt",
                 "--submit http://127.0.0.1:1/api/telemetry/ --norad 12345 --callsign DL1ABC --latitude 50.77 "
                 "--longitude -2.02 --submit-wait 0 --queue %s",
                 false},
        PathCase{"CsvOutput", "out\xe9.csv", "--locale C --csv %s", false},
        PathCase{"Input", "pass\xe9\xff.kss", "--locale C --csv - %s", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PathBytes, AQueueInAFolderWhoseNameIsNotUtf8IsLockedAndWrittenThere) {
    ScratchFolder dir;
    const fs::path folder = dir / "station\xff";
    fs::create_directory(folder);
    const CliRun r = RunDecodeInShell("--submit http://127.0.0.1:1/api/telemetry/ --norad 12345 --callsign DL1ABC --latitude 50.77 "
                               "--longitude -2.02 --submit-wait 0 --queue " + Quote(folder / "q.txt") + " " + Quote(kMini),
                               dir / "err");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(ReadBytes(folder / "q.txt").empty()) << r.err;
    EXPECT_FALSE(fs::exists(folder / "q.txt.lock")) << "the lock goes when the run ends";
}

}  // namespace
}  // namespace tarvik::testing
