/*
 * Tests the .tlm layout written by WriteTlm and TlmChannelPairLine, then the export naming of
 * DeriveExportPath and ExportWrittenText. SampleTexts gives every channel a distinct caption, a
 * value and the unit "V". SplitCrLf cuts the output at CR LF. The layout checked is three header
 * lines followed by one line per channel pair: 106 characters, with " |  " at column 52. Naming is
 * checked both on plain paths and on real files, including one reached through a symbolic link.
 */
#include "export/TlmExport.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ScratchFolder.h"
#include "export/ExportName.h"
#include "export/SafeWrite.h"

namespace fs = std::filesystem;
using tarvik::testing::ReadBytes;
using tarvik::testing::ScratchFolder;
using tarvik::testing::WriteBytes;

namespace {

tarvik::TlmTexts SampleTexts() {
    tarvik::TlmTexts texts;
    for (int c = 0; c < tarvik::kChannelCount; ++c) {
        texts.captions[static_cast<std::size_t>(c)] = "Caption " + std::to_string(c);
        texts.values[static_cast<std::size_t>(c)] = std::to_string(c) + ".00";
        texts.units[static_cast<std::size_t>(c)] = "V";
    }
    return texts;
}

std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // The output must end on CR LF; otherwise start points at trailing text that no line received.
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

}  // namespace

TEST(TlmExport, HeaderAndTwentyPairLines) {
    std::ostringstream out;
    tarvik::WriteTlm(out, SampleTexts());
    const auto lines = SplitCrLf(out.str());
    // Three header lines plus twenty pair lines; the last pair holds captions 38 and 39.
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines[0].rfind("Tarvik Telemetry Decoder   ", 0), 0u);
    EXPECT_GT(lines[0].size(), 27u);
    EXPECT_EQ(lines[1], std::string(54, '='));
    EXPECT_EQ(lines[2], "");
    // The left column is the caption padded to 32, the value to 10 and the unit to 10, giving 52
    // characters. The separator takes 4 more, reaching 56. The right column pads caption 32, value
    // 10 and unit 8, ending at 106.
    EXPECT_EQ(lines[3], std::string("Caption 0") + std::string(23, ' ') + "0.00      V         " + " |  " +
                            "Caption 1" + std::string(23, ' ') + "1.00      V       ");
    for (std::size_t k = 3; k < 23; ++k) {
        EXPECT_EQ(lines[k].size(), 106u) << k;
        EXPECT_EQ(lines[k].substr(52, 4), " |  ") << k;
    }
    EXPECT_EQ(lines[22].substr(0, 10), "Caption 38");
    EXPECT_EQ(lines[22].substr(56, 10), "Caption 39");
}

TEST(TlmExport, LongTextsAreWrittenWholeAndPushTheLineRight) {
    auto texts = SampleTexts();
    // This value is 13 characters wider than its column, so the line grows from 106 to 119.
    texts.values[5] = "3016806  (34d 17:20:06)";    // 23 characters in a 10-wide column
    texts.values[6] = "2018-03-07 21:45:09";        // the date text of the left column
    texts.captions[9] = std::string(40, 'c');        // a caption beyond its 32
    texts.values[7] = "";
    texts.units[7] = "";
    const std::string uptimeLine = tarvik::TlmChannelPairLine(texts, 4);
    EXPECT_EQ(uptimeLine.size(), 106u + 13u);
    // Channels 4 and 5 share a line, and channel 5's value starts at 56 + 32 = 88.
    EXPECT_EQ(uptimeLine.substr(88, 23), "3016806  (34d 17:20:06)");
    const std::string dateLine = tarvik::TlmChannelPairLine(texts, 6);
    // A 19-character value in a 10-wide column pushes the separator right by 9, to 61.
    EXPECT_EQ(dateLine.find(" |  "), 52u + 9u);
    // Channel 7, the right column, has empty value and unit but still gets 10 + 8 spaces.
    EXPECT_EQ(dateLine.substr(dateLine.size() - 18), std::string(18, ' '));  // empty value and unit still padded
    const std::string captionLine = tarvik::TlmChannelPairLine(texts, 8);
    EXPECT_EQ(captionLine.substr(56, 40), std::string(40, 'c'));
    // The 40-character caption is 8 over its 32, so the line is 114 long.
    EXPECT_EQ(captionLine.size(), 106u + 8u);
}

TEST(TlmExport, EmptyValueTextsKeepTheColumns) {
    auto texts = SampleTexts();
    texts.values.fill("");
    std::ostringstream out;
    tarvik::WriteTlm(out, texts);
    const auto lines = SplitCrLf(out.str());
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines[3].size(), 106u);
    // Columns 32 to 41 are the blank value, and the unit starts at 42.
    EXPECT_EQ(lines[3].substr(32, 11), std::string(10, ' ') + "V");
}

TEST(ExportName, DerivedFromTheInputPath) {
    struct Case {
        const char* input;
        const char* extension;
        const char* output;
    };
    const Case cases[] = {
        {"/data/pass 17.kss", ".csv", "/data/pass 17.csv"},
        {"/data/pass 17.kss", ".tlm", "/data/pass 17.tlm"},
        // Dots in folders do not count; the name is cut at its own first dot.
        {"/data.old/pass.kss", ".csv", "/data.old/pass.csv"},
        {"/data.old/v1.2/pass.tar.kss", ".tlm", "/data.old/v1.2/pass.tlm"},
        // No dot at all: the extension is appended.
        {"/data/pass", ".csv", "/data/pass.csv"},
        {"/data.old/pass", ".tlm", "/data.old/pass.tlm"},
        {"pass.kss", ".csv", "pass.csv"},
        // A capture log or field-strength file named .csv: its CSV export must not overwrite it.
        {"/data/pass.csv", ".tlm", "/data/pass.tlm"},
        {"/data/pass.csv", ".csv", "/data/pass_export.csv"},
        {"pass.csv", ".csv", "pass_export.csv"},
        {"/data/./pass.csv", ".csv", "/data/./pass_export.csv"},
    };
    for (const Case& c : cases) {
        const auto target = tarvik::DeriveExportPath(c.input, c.extension);
        EXPECT_EQ(target.path.generic_string(), c.output) << c.input;
        // renamed is true exactly for the cases where "_export" was added to the name.
        EXPECT_EQ(target.renamed, std::string(c.output).find("_export") != std::string::npos) << c.input;
    }
}

#ifndef _WIN32  // links need extra rights there
TEST(ExportName, SameFileThroughALinkIsACollision) {
    ScratchFolder dir;
    WriteBytes(dir / "pass.CSV", "frames");
    // On a case-sensitive file system, pass.csv and pass.CSV are two names, but here both lead to
    // the same file.
    fs::create_symlink("pass.CSV", dir / "pass.csv");
    // pass.CSV gives pass.csv, which here is a link to the input itself.
    const auto target = tarvik::DeriveExportPath(dir / "pass.CSV", ".csv");
    EXPECT_TRUE(target.renamed);
    EXPECT_EQ(target.path, dir / "pass_export.csv");
}
#endif

TEST(ExportName, ExportBesideTheInputLeavesTheInputAlone) {
    ScratchFolder dir;
    WriteBytes(dir / "pass.csv", "the log the user captured\r\n");
    const auto target = tarvik::DeriveExportPath(dir / "pass.csv", ".csv");
    // Writes to the derived path, then checks that the input file beside it is untouched.
    const auto written = tarvik::WriteFileSafely(target.path, [](std::ostream& out) { out << "caption;\r\n"; });
    ASSERT_TRUE(written.ok) << written.Message();
    EXPECT_EQ(ReadBytes(dir / "pass.csv"), "the log the user captured\r\n");
    EXPECT_EQ(ReadBytes(dir / "pass_export.csv"), "caption;\r\n");
    // The message is the full output path followed by " has been written".
    EXPECT_EQ(tarvik::ExportWrittenText(target.path), (dir / "pass_export.csv").string() + " has been written");
}
