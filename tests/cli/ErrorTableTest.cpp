// Bad input and failing outputs, run through the built tarvik-decode as a user would meet them.
// Every row must end without a crash or a hang, name the file at fault on standard error, leave
// every file that existed before exactly as it was, and write nothing that the row does not allow.
#include <gtest/gtest.h>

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
    return tarvik::testing::RunDecode("--locale C " + args, scratch.parent_path() / (scratch.filename().string() + ".stderr"));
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
};

// Test names show the row's name rather than its bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const std::string k50MB(50u << 20, '0');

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
         WriteBytes(d / "nul.csv", LogWithNulBytes());
         return "--satnogs --csv " + Quote(d / "nul_out.csv") + " " + Quote(d / "nul.csv");
     },
     {}, 0, {"nul_out.csv"},
     [](const fs::path& d, const Outcome& run) {
         EXPECT_NE(run.out.find("records: "), std::string::npos) << run.out;
         EXPECT_EQ(run.out.find("records: 0\n"), std::string::npos) << run.out;
         const std::string csv = ReadBytes(d / "nul_out.csv");
         EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
     }},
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
    const std::string args = row.prepare(dir);
    const auto before = Snapshot(dir);

    const Outcome run = Decode(args, dir);

    ASSERT_TRUE(run.exited) << "crashed\n" << run.err;
    if (row.status >= 0) EXPECT_EQ(run.status, row.status) << run.err;
    else EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status << "\n" << run.err;
    EXPECT_EQ(run.err.find("usage:"), std::string::npos) << run.err;
    for (const std::string& name : row.errNames)
        EXPECT_NE(run.err.find(name), std::string::npos)
            << "standard error does not name " << name << ":\n" << run.err;

    const auto after = Snapshot(dir);
    for (const auto& [name, bytes] : before) {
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
