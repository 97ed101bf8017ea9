// Files dropped on the window are sorted out by their name (.kss) or their first lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "input/FileKind.h"
#include "tests/core/ScratchFolder.h"

using namespace tarvik;
namespace fs = std::filesystem;

namespace {

// Gives each kind a name so a failure prints words; "?" covers a value outside the listed kinds.
const char* KindName(InputFileKind kind) {
    switch (kind) {
        case InputFileKind::KissCapture: return "KissCapture";
        case InputFileKind::SatnogsLog: return "SatnogsLog";
        case InputFileKind::FieldStrength: return "FieldStrength";
        case InputFileKind::Unknown: return "Unknown";
        case InputFileKind::Unreadable: return "Unreadable";
    }
    return "?";
}

// One text, the kind DetectTextKind must give it, and a name that also becomes the generated test
// name.
struct TextCase {
    const char* name;
    std::string text;
    InputFileKind kind;
};

// Lets gtest print a case as its name and expected kind, not its raw bytes.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name << " -> " << KindName(c.kind); }

class TextKind : public ::testing::TestWithParam<TextCase> {};

// Compares the kinds' names, so a mismatch shows both kinds in words.
TEST_P(TextKind, IsToldByTheFirstLineOfEitherForm) {
    EXPECT_EQ(KindName(DetectTextKind(GetParam().text)), std::string(KindName(GetParam().kind)));
}

// Builds the runs of header lines that push the data past the lines the detector looks at.
std::string Repeat(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

// A timestamp, a bar, then hex digits: the SatNOGS log form.
const std::string kSatnogsLine = "2026-11-03 10:25:25|86A2404040406092ACA2B4B040E103F0545637";

// Per these cases, a SatNOGS line is a timestamp, '|' and hex digits in either case. A
// field-strength line is a time followed by ';' or ',' and a number, and blank or header lines
// before it are passed over. Data after twenty header lines is not found. KISS bytes are Unknown,
// because only a .kss name marks a capture.
INSTANTIATE_TEST_SUITE_P(
    Lines, TextKind,
    ::testing::Values(
        TextCase{"SatnogsLineWithCrLf", kSatnogsLine + "\r\n" + kSatnogsLine + "\r\n", InputFileKind::SatnogsLog},
        TextCase{"SatnogsLineInLowerCaseHex", "2019-08-11 09:41:34|9c6c86a0\n", InputFileKind::SatnogsLog},
        TextCase{"FieldStrengthWithComma", "2026-11-03 10:15:00,-125.5\n", InputFileKind::FieldStrength},
        TextCase{"FieldStrengthWithSemicolon", "2026-11-03 10:15:00;-125\n", InputFileKind::FieldStrength},
        TextCase{"FieldStrengthWithDecimalCommaAfterSemicolon", "10:15:00;-125,5\n", InputFileKind::FieldStrength},
        TextCase{"HeaderAndBlankLinesBeforeFieldStrength", "time;level\n\n  \n2026-11-03 10:15:00;-90.25\n",
                 InputFileKind::FieldStrength},
        TextCase{"EmptyText", "", InputFileKind::Unknown},
        TextCase{"Prose", "Dear station,\nthanks for the frames.\n", InputFileKind::Unknown},
        TextCase{"BarFollowedByNoHex", "2026-11-03 10:25:25|frame lost\n", InputFileKind::Unknown},
        TextCase{"BarFollowedByNothing", "2026-11-03 10:25:25|\n", InputFileKind::Unknown},
        TextCase{"SemicolonFollowedByText", "2026-11-03 10:15:00;strong\n", InputFileKind::Unknown},
        TextCase{"SeparatorWithoutTimestamp", "level;-125.5\nframe|86A2\n", InputFileKind::Unknown},
        TextCase{"KissBytes", std::string("\xC0\x00\x86\xA2\x40\xC0", 6), InputFileKind::Unknown},
        TextCase{"TwentyHeaderLinesHideTheData", Repeat("x\n", 20) + "2026-11-03 10:15:00;-1\n", InputFileKind::Unknown}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// The ending is matched in any case and decides alone; the path does not exist, so the file is
// never opened.
TEST(InputFileKind, KssNameIsAKissCaptureInAnyCaseWithoutReadingIt) {
    EXPECT_EQ(DetectInputFileKind("/nowhere/pass.kss"), InputFileKind::KissCapture);
    EXPECT_EQ(DetectInputFileKind("/nowhere/PASS.KSS"), InputFileKind::KissCapture);
}

TEST(InputFileKind, OtherFilesAreToldByContentWhateverTheirName) {
    const fs::path samples = fs::path(TARVIK_SOURCE_DIR) / "samples";
    EXPECT_EQ(DetectInputFileKind(samples / "tarvik_pass_satnogs.csv"), InputFileKind::SatnogsLog);
    EXPECT_EQ(DetectInputFileKind(samples / "tarvik_pass_fs1.csv"), InputFileKind::FieldStrength);
    EXPECT_EQ(DetectInputFileKind(samples / "tarvik_pass_fs2.csv"), InputFileKind::FieldStrength);
    EXPECT_EQ(DetectInputFileKind(samples / "tarvik_pass_download_01203.jpg"), InputFileKind::Unknown);

    tarvik::testing::ScratchFolder scratch;
    tarvik::testing::WriteBytes(scratch / "log.txt", "2026-11-03 10:25:25|86A2\r\n");
    EXPECT_EQ(DetectInputFileKind(scratch / "log.txt"), InputFileKind::SatnogsLog);
    EXPECT_EQ(DetectInputFileKind(scratch / "missing.csv"), InputFileKind::Unreadable);
}

TEST(InputFileKind, ALineCutByTheProbeEndIsNotJudged) {
    tarvik::testing::ScratchFolder scratch;
    // 19 header lines end 22 bytes before the probe's end, which then cuts the next line after
    // ";12": cut, it would read as a level; whole ("12 dB"), it does not.
    std::string text = Repeat("h\n", 18);
    // The 18 "h\n" lines take 36 bytes, and this 19th line ends 22 bytes before
    // kFileKindProbeBytes, its '\n' included. The 19-character timestamp, ';' and "12" fill
    // exactly those 22 bytes, so the probe ends right after "12".
    text += std::string(kFileKindProbeBytes - 22 - text.size() - 1, 'h') + "\n";
    text += "2026-11-03 10:15:00;12 dB\n";
    tarvik::testing::WriteBytes(scratch / "long.csv", text);
    // Unknown shows the cut line was left out, not judged by the part that fits.
    EXPECT_EQ(DetectInputFileKind(scratch / "long.csv"), InputFileKind::Unknown);
}

// Runs only where the real-data folder exists. Every file there whose name starts with satnogs_
// must be a SatNOGS log, and at least one must be found, so an empty folder cannot pass.
TEST(InputFileKind, RealSatnogsLogsOfOtherSatellitesAreSatnogsLogs) {
    const fs::path realdata = TARVIK_REALDATA_DIR;
    if (!fs::exists(realdata)) GTEST_SKIP() << "no real captures at " << realdata;
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(realdata)) {
        // rfind from position 0 can match only at the start, so this tests the name prefix.
        if (entry.path().filename().string().rfind("satnogs_", 0) != 0) continue;
        EXPECT_EQ(DetectInputFileKind(entry.path()), InputFileKind::SatnogsLog) << entry.path();
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

}  // namespace
