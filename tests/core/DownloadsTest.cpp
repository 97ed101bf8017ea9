/*
 * Tests how stored packets become download files, how the files.txt index grows, how JPEG segments
 * are cut out of a download, and which image pages can be shown. StateWith fills a DecoderState's
 * download list and packet store from "download|packet|hex" texts. AssembleDownload gathers one
 * download's payloads in packet order into files/<id>.bin under a work folder.
 * AssembleAllDownloads does this for each listed download and appends a line per written file to
 * files.txt. ExtractJpegs reads files/<id>.bin and writes numbered images, and each test works in
 * its own ScratchFolder.
 */
#include "downloads/Downloads.h"
#include "decode/Hex.h"

#include <gtest/gtest.h>

#include "ScratchFolder.h"

namespace fs = std::filesystem;
using tarvik::testing::ReadBytes;
using tarvik::testing::ScratchFolder;
using tarvik::testing::WriteBytes;

namespace {

// Each packet text must be accepted by the store; a rejected one fails the calling test.
tarvik::DecoderState StateWith(std::vector<std::string> downloads, std::vector<std::string> packets) {
    tarvik::DecoderState state;
    state.downloadList = std::move(downloads);
    for (const auto& p : packets) EXPECT_TRUE(state.packetStore.AddText(p)) << p;
    return state;
}

// Two uppercase hex digits per byte, e.g. "JFIF" becomes 4A464946, matching the store's payload
// texts.
std::string Hex(const std::string& bytes) {
    std::string out;
    for (unsigned char b : bytes) tarvik::AppendHexByte(out, b);
    return out;
}

// Eleven bytes: six header bytes, "JFIF" and a NUL. The explicit length keeps the embedded zero
// bytes.
const std::string kJfifHeader = std::string("\xFF\xD8\xFF\xE0\x00\x10", 6) + "JFIF" + std::string(1, '\0');
const std::string kEnd("\xFF\xD9", 2);

// A small picture of exactly size bytes: start marker, JFIF header, filler, end marker.
std::string Picture(std::size_t size, char filler = 'p') {
    // size must be at least 13, the 11-byte header plus the 2-byte end marker.
    return kJfifHeader + std::string(size - kJfifHeader.size() - 2, filler) + kEnd;
}

}  // namespace

// One download case: the packet texts, the id to assemble, the expected file bytes and whether the
// file counts as image data.
struct AssembleCase {
    const char* name;
    std::vector<std::string> packets;
    std::string id;
    std::string bytes;
    bool image;
};

// Shown in test listings instead of the case's bytes.
void PrintTo(const AssembleCase& c, std::ostream* os) { *os << c.name; }

class AssembleDownloadCases : public ::testing::TestWithParam<AssembleCase> {};

TEST_P(AssembleDownloadCases, WritesPayloadsInPacketOrder) {
    const AssembleCase& c = GetParam();
    ScratchFolder dir;
    // Only c.id is in the download list, yet packets of other ids still sit in the store.
    const auto state = StateWith({c.id}, c.packets);
    const auto result = tarvik::AssembleDownload(state, c.id, dir.path());
    ASSERT_TRUE(result.written) << result.resultLine;
    const fs::path file = dir.path() / "files" / (c.id + ".bin");
    EXPECT_EQ(ReadBytes(file), c.bytes);
    EXPECT_EQ(result.id, c.id);
    EXPECT_EQ(result.size, c.bytes.size());
    EXPECT_EQ(result.image, c.image);
    // The result line is the file path, the size in parentheses and the data type.
    EXPECT_EQ(result.resultLine, file.string() + "  (" + std::to_string(c.bytes.size()) + " bytes) - " +
                                     (c.image ? "image data" : "binary data"));
}

// Packets sort by their "packet|payload" text, so at equal index the shorter "11" precedes "1122".
// Empty payloads add nothing. Image data means the bytes contain "JFIF" anywhere, even split over
// packets, but not in lower case.
INSTANTIATE_TEST_SUITE_P(
    Downloads, AssembleDownloadCases,
    ::testing::Values(
        AssembleCase{"OutOfOrder", {"00001|00003|CC", "00001|00001|AA", "00001|00002|BB"}, "00001", "\xAA\xBB\xCC", false},
        // The same packet once from a capture and once from a log, whose payload is one byte shorter.
        AssembleCase{"SameIndexTwice", {"00001|00002|1122", "00001|00001|00", "00001|00002|11"}, "00001",
                     std::string("\x00\x11\x11\x22", 4), false},
        AssembleCase{"OtherDownloadsLeftOut", {"00002|00001|EE", "00001|00001|AA", "00012|00000|FF"}, "00001", "\xAA", false},
        AssembleCase{"EmptyPayload", {"00001|00001|", "00001|00002|41"}, "00001", "A", false},
        AssembleCase{"JfifInTheMiddle", {"00001|00000|" + Hex(std::string(300, 'x')), "00001|00001|" + Hex("..JFIF..")},
                     "00001", std::string(300, 'x') + "..JFIF..", true},
        AssembleCase{"JfifAcrossPackets", {"00001|00001|4A46", "00001|00002|4946"}, "00001", "JFIF", true},
        AssembleCase{"LowerCaseIsNotJfif", {"00001|00001|" + Hex("jfif")}, "00001", "jfif", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AssembleDownload, ShorterRewriteTruncatesTheOldFile) {
    ScratchFolder dir;
    fs::create_directories(dir / "files");
    WriteBytes(dir / "files" / "00001.bin", std::string(5000, 'o'));
    // The old 5000-byte file is cut to the new length, so only two bytes remain.
    const auto result = tarvik::AssembleDownload(StateWith({"00001"}, {"00001|00001|0102"}), "00001", dir.path());
    EXPECT_EQ(ReadBytes(dir / "files" / "00001.bin"), "\x01\x02");
    EXPECT_NE(result.resultLine.find("  (2 bytes) - binary data"), std::string::npos) << result.resultLine;
}

TEST(AssembleDownload, KeepsPacketsInTextOrder) {
    ScratchFolder dir;
    const auto result = tarvik::AssembleDownload(
        StateWith({"00001"}, {"00001|00002|AB", "00001|00001|CD", "00001|00002|"}), "00001", dir.path());
    // Each entry is "packet|payload" with the download id removed, sorted as text.
    EXPECT_EQ(result.packets, (std::vector<std::string>{"00001|CD", "00002|", "00002|AB"}));
}

TEST(AssembleDownload, ProgressRunsOverThePacketStore) {
    ScratchFolder dir;
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    tarvik::AssembleDownload(StateWith({"00001"}, {"00001|00001|AA", "00002|00001|BB", "00001|00002|CC"}), "00001",
                             dir.path(), [&](std::int64_t v, std::int64_t m) { calls.emplace_back(v, m); });
    // There is one call per stored packet, the other download's included, and the store size is
    // the maximum, so the value stops at 2.
    EXPECT_EQ(calls, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 3}, {1, 3}, {2, 3}}));
}

TEST(AssembleDownload, FileThatCannotBeWrittenGivesAnErrorText) {
    ScratchFolder dir;
    // A file named "files" blocks the folder, so no data type is named and the line tells of the
    // failure.
    WriteBytes(dir / "files", "a file where the folder should be");
    const auto result = tarvik::AssembleDownload(StateWith({"00001"}, {"00001|00001|" + Hex("JFIF")}), "00001", dir.path());
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.resultLine.find("image data"), std::string::npos);
    EXPECT_EQ(result.resultLine.find("binary data"), std::string::npos);
    EXPECT_NE(result.resultLine.find("could not be written"), std::string::npos) << result.resultLine;
}

TEST(AssembleDownload, IdentifierCannotLeaveTheFilesFolder) {
    ScratchFolder dir;
    // A path-like id writes nothing, not even beside the work folder.
    const auto result = tarvik::AssembleDownload(StateWith({}, {"00001|00001|AA"}), "../x", dir.path());
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(fs::exists(dir / "x.bin"));
}

TEST(AssembleAllDownloads, WritesEveryDownloadAndAppendsToTheIndex) {
    ScratchFolder dir;
    WriteBytes(dir / "files.txt", "from an earlier run\r\n");
    const auto state = StateWith({"00007", "00012"}, {"00012|00001|" + Hex("JFIF"), "00007|00002|BB", "00007|00001|AA",
                                                      "00012|00000|FF"});
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    const auto all = tarvik::AssembleAllDownloads(state, dir.path(),
                                                  [&](std::int64_t v, std::int64_t m) { calls.emplace_back(v, m); });
    ASSERT_EQ(all.downloads.size(), 2u);
    EXPECT_TRUE(all.indexError.empty()) << all.indexError;
    EXPECT_EQ(ReadBytes(dir / "files" / "00007.bin"), "\xAA\xBB");
    EXPECT_EQ(ReadBytes(dir / "files" / "00012.bin"), "\xFFJFIF");
    // Each path as the system writes it ("\\" between folders on Windows).
    const auto file = [&](const char* name) { return (dir.path() / "files" / name).string(); };
    // Lines follow the download list order and are appended after the earlier text.
    EXPECT_EQ(ReadBytes(dir / "files.txt"), "from an earlier run\r\n" + file("00007.bin") + "  (2 bytes) - binary data\r\n" +
                                                file("00012.bin") + "  (5 bytes) - image data\r\n");
    // The window shows the last one.
    EXPECT_EQ(all.downloads.back().id, "00012");
    // Only the last download keeps its packet list; earlier results have it empty.
    EXPECT_EQ(all.downloads.back().packets, (std::vector<std::string>{"00000|FF", "00001|4A464946"}));
    EXPECT_TRUE(all.downloads.front().packets.empty());
    // There is one progress call per download, counting from 0 to the number of downloads minus
    // one.
    EXPECT_EQ(calls, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 2}, {1, 2}}));
}

TEST(AssembleAllDownloads, EmptyPacketStoreChangesNothing) {
    ScratchFolder dir;
    bool progressed = false;
    // With no downloads, neither files.txt nor the files folder is made, and progress is never
    // called.
    const auto all = tarvik::AssembleAllDownloads(StateWith({}, {}), dir.path(),
                                                  [&](std::int64_t, std::int64_t) { progressed = true; });
    EXPECT_TRUE(all.downloads.empty());
    EXPECT_FALSE(progressed);
    EXPECT_FALSE(fs::exists(dir / "files.txt"));
    EXPECT_FALSE(fs::exists(dir / "files"));
}

TEST(AssembleAllDownloads, IndexHoldsAbsolutePathsForARelativeWorkFolder) {
    ScratchFolder dir;
    const fs::path before = fs::current_path();
    // The work folder is given relative to a changed current directory, which is restored right
    // after.
    fs::current_path(dir.path());
    const auto all = tarvik::AssembleAllDownloads(StateWith({"00003"}, {"00003|00001|AA"}), "work");
    fs::current_path(before);
    ASSERT_EQ(all.downloads.size(), 1u);
    // The index line holds the absolute path even though the work folder was relative.
    EXPECT_EQ(ReadBytes(dir / "work" / "files.txt"),
              (dir.path() / "work" / "files" / "00003.bin").string() + "  (1 bytes) - binary data\r\n");
}

TEST(AssembleAllDownloads, UnwritableDownloadGetsNoIndexLine) {
    ScratchFolder dir;
    // A folder in place of 00001.bin makes that download fail with the system's message, while the
    // next one still writes.
    fs::create_directories(dir / "files" / "00001.bin");  // a folder in the file's place
    const auto all = tarvik::AssembleAllDownloads(StateWith({"00001", "00002"}, {"00001|00001|AA", "00002|00001|BB"}),
                                                  dir.path());
    ASSERT_EQ(all.downloads.size(), 2u);
    EXPECT_FALSE(all.downloads[0].written);
    EXPECT_NE(all.downloads[0].resultLine.find("Is a directory"), std::string::npos) << all.downloads[0].resultLine;
    EXPECT_TRUE(all.downloads[1].written);
    // Only the written download gets an index line.
    EXPECT_EQ(ReadBytes(dir / "files.txt"), all.downloads[1].resultLine + "\r\n");
}

TEST(AssembleAllDownloads, IndexThatCannotBeWrittenIsReported) {
    ScratchFolder dir;
    // A folder at files.txt stops the index but not the downloads, and the error names the file.
    fs::create_directories(dir / "files.txt");
    const auto all = tarvik::AssembleAllDownloads(StateWith({"00001"}, {"00001|00001|AA"}), dir.path());
    EXPECT_TRUE(all.downloads.at(0).written);
    EXPECT_NE(all.indexError.find("files.txt"), std::string::npos) << all.indexError;
}

// ---- JPEG extraction ----

class ExtractJpegsTest : public ::testing::Test {
protected:
    // Puts the given bytes where Extract reads download 00001.
    void Download(const std::string& bytes) {
        fs::create_directories(dir / "files");
        WriteBytes(dir / "files" / "00001.bin", bytes);
    }
    tarvik::ExtractResult Extract() { return tarvik::ExtractJpegs("00001", dir.path()); }
    // Images are numbered by segment, starting at 1.
    fs::path Image(int n) { return dir.path() / "images" / ("tarvik_img_" + std::to_string(n) + ".jpg"); }
    ScratchFolder dir;
};

TEST_F(ExtractJpegsTest, TwoPicturesBackToBack) {
    const std::string first = Picture(500), second = Picture(400, 'q');
    Download(first + second);
    const auto result = Extract();
    // Each line gives, in hex with &H, the second byte of the start marker and the last byte of
    // the end marker, and a final line runs from 0 to the last end found. Picture(500) at 0 gives
    // 1 and 499 = 0x1F3; the second picture at 500 gives 501 = 0x1F5 and 899 = 0x383.
    EXPECT_EQ(result.lines,
              (std::vector<std::string>{"001 | &H1 -> &H1F3", "002 | &H1F5 -> &H383", "003 | &H0 -> &H383"}));
    EXPECT_EQ(ReadBytes(Image(1)), first);
    EXPECT_EQ(ReadBytes(Image(2)), second);
    EXPECT_EQ(result.saved, (std::vector<std::int64_t>{1, 2}));
    EXPECT_TRUE(result.errors.empty());
}

TEST_F(ExtractJpegsTest, TwoPicturesWithJunkAroundThem) {
    const std::string first = Picture(40), second = Picture(30, 'q');
    // Junk before, stray 0xFF bytes between and a lone 0xFF at the end add no segments.
    Download("junk" + first + "\xFF\x00 between " + second + "tail\xFF");
    const auto result = Extract();
    ASSERT_EQ(result.lines.size(), 3u);
    EXPECT_EQ(result.lines[0], "001 | &H5 -> &H2B");  // 5 + 40 - 2
    EXPECT_EQ(ReadBytes(Image(1)), first);
    EXPECT_EQ(ReadBytes(Image(2)), second);
    EXPECT_EQ(result.lines[2].substr(0, 12), "003 | &H0 ->");
}

TEST_F(ExtractJpegsTest, StartWithoutEndWritesNothingForIt) {
    // A start without a later end is listed with end 0, the closing 0-to-end line is left out, and
    // no file is written for it. 21 = 0x15 is the start marker's second byte after the 20-byte
    // picture.
    Download(Picture(20) + kJfifHeader + "no end");
    const auto result = Extract();
    ASSERT_EQ(result.lines.size(), 2u);
    EXPECT_EQ(result.lines[1], "002 | &H15 -> &H0");
    EXPECT_TRUE(fs::exists(Image(1)));
    EXPECT_FALSE(fs::exists(Image(2)));
}

TEST_F(ExtractJpegsTest, SegmentWithoutJfifIsListedButLeavesTheOlderFile) {
    fs::create_directories(dir / "images");
    // A segment without "JFIF" is listed but not saved, so the older image 1 is left as it was.
    WriteBytes(Image(1), "older picture");
    Download(std::string("\xFF\xD8 plain \xFF\xD9", 11));
    const auto result = Extract();
    // In the 11 bytes, the start is at 1 and the end at 10 = 0xA.
    EXPECT_EQ(result.lines, (std::vector<std::string>{"001 | &H1 -> &HA", "002 | &H0 -> &HA"}));
    EXPECT_EQ(ReadBytes(Image(1)), "older picture");
    EXPECT_TRUE(result.saved.empty());
}

TEST_F(ExtractJpegsTest, MissingDownloadGivesOneLine) {
    // With no download file, the single line is 0 to 1 and no file is created.
    const auto result = Extract();
    EXPECT_EQ(result.lines, (std::vector<std::string>{"001 | &H0 -> &H1"}));
    EXPECT_FALSE(fs::exists(dir / "files" / "00001.bin"));
}

TEST_F(ExtractJpegsTest, LineNumbersGrowPast999) {
    std::string bytes;
    // 1000 four-byte segments make line numbers grow past three digits.
    for (int i = 0; i < 1000; ++i) bytes += std::string("\xFF\xD8\xFF\xD9", 4);
    Download(bytes);
    const auto result = Extract();
    ASSERT_EQ(result.lines.size(), 1001u);
    // Segment k starts at 4k - 3 and ends at 4k - 1.
    EXPECT_EQ(result.lines[998], "999 | &HF99 -> &HF9B");
    EXPECT_EQ(result.lines[999], "1000 | &HF9D -> &HF9F");
    EXPECT_EQ(result.lines[1000], "1001 | &H0 -> &HF9F");
}

TEST_F(ExtractJpegsTest, ImagesFolderIsCreated) {
    Download(Picture(30));
    ASSERT_FALSE(fs::exists(dir / "images"));
    // saved lists the segment numbers whose images were written.
    EXPECT_EQ(Extract().saved, (std::vector<std::int64_t>{1}));
    EXPECT_TRUE(fs::exists(Image(1)));
}

TEST_F(ExtractJpegsTest, UnwritableImagesFolderIsReportedAndTheListStillFilled) {
    // A file at "images" blocks saving, yet every segment still gets its line and errors are
    // reported.
    WriteBytes(dir / "images", "not a folder");
    Download(Picture(30) + Picture(30));
    const auto result = Extract();
    EXPECT_EQ(result.lines.size(), 3u);
    EXPECT_TRUE(result.saved.empty());
    EXPECT_FALSE(result.errors.empty());
}

TEST(ShowImagePage, ShowsEightPicturesWhileTheLastLineStaysOut) {
    struct Case {
        std::int64_t value, maximum;
        bool shows;
    };
    for (const Case c : {Case{1, 21, true}, Case{13, 21, true}, Case{14, 21, false}, Case{21, 21, false},
                         Case{1, 9, true}, Case{1, 8, false}, Case{1, 1, false}, Case{1, 32767, true}}) {
        // A page of value to value + 7 shows only while value + 8 ≤ maximum. For example, 13/21
        // shows 13 to 20, but 14/21 would reach 21 and does not show.
        const auto page = tarvik::ShowImagePage(c.value, c.maximum);
        ASSERT_EQ(page.has_value(), c.shows) << c.value << "/" << c.maximum;
        if (!page) continue;
        EXPECT_EQ(page->pictures.front(), c.value);
        EXPECT_EQ(page->pictures.back(), c.value + 7);
        EXPECT_EQ(page->label, std::to_string(c.value) + "/" + std::to_string(c.maximum));
    }
}
