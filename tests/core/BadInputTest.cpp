// What stations really write when things go wrong: empty and truncated captures, binary junk in
// a text file, NUL bytes, one endless line, and a work folder with a file where a folder belongs.
// The readers must read such files to their end without a crash or a report of their own (the
// front ends say that nothing was found), and nothing that existed before may be lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "downloads/Downloads.h"
#include "export/SafeWrite.h"
#include "input/FieldStrength.h"
#include "input/Readers.h"
#include "tests/core/FrameBuilder.h"
#include "tests/core/ScratchFolder.h"

namespace fs = std::filesystem;
using namespace tarvik;
using namespace tarvik::test;
using tarvik::testing::Junk;
using tarvik::testing::ReadBytes;
using tarvik::testing::ScratchFolder;
using tarvik::testing::WriteBytes;

namespace {

std::string LogLine(const char* time, const Bytes& frame) { return std::string(time) + "|" + Hex(frame); }

struct LoadOutcome {
    bool ok = false;
    bool refreshed = false;
    std::string error;
};

LoadOutcome Load(DecoderState& s, const fs::path& path, bool kiss) {
    LoadOutcome o;
    LoadHooks hooks;
    hooks.error = [&](const std::string& e) { o.error = e; };
    hooks.refreshAfterLoad = [&] { o.refreshed = true; };
    o.ok = kiss ? DecodeKissFile(s, path.string(), hooks) : DecodeLogFile(s, path.string(), hooks);
    return o;
}

}  // namespace

TEST(BadInput, FilesWithoutFramesAreReadToTheirEnd) {
    struct Case {
        const char* name;
        std::string bytes;
        int kissFrames;  // a frame cut off by the end of the file still counts
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"only FENDs", std::string(4096, '\xC0'), 0},
        {"one 50 MB line without a line end", std::string(50u << 20, '0'), 0},
        {"FESC as the last byte", std::string("\xC0\x00\xDB", 3), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        WriteBytes(dir / "in", c.bytes);
        for (bool kiss : {true, false}) {
            DecoderState s;
            const LoadOutcome o = Load(s, dir / "in", kiss);
            EXPECT_TRUE(o.ok) << o.error;
            EXPECT_TRUE(o.error.empty()) << o.error;
            EXPECT_TRUE(o.refreshed);
            EXPECT_EQ(s.records.RecordCount(), 0);
            if (kiss) {
                EXPECT_EQ(s.framesDecoded, c.kissFrames);
                EXPECT_EQ(s.receptionSummary, "0 | 0 | 0");
                EXPECT_TRUE(s.receptionMap.empty());
            } else {
                EXPECT_EQ(s.framesDecoded, 0);
            }
        }
        EXPECT_EQ(ReadBytes(dir / "in").size(), c.bytes.size());
    }
}

TEST(BadInput, BinaryJunkDecodesNothingFromTheSatellite) {
    ScratchFolder dir;
    WriteBytes(dir / "junk", Junk(256 << 10, 7));
    DecoderState log;
    const LoadOutcome o = Load(log, dir / "junk", false);
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(log.framesDecoded, 0);
    // Junk as a KISS capture cuts into frames at its C0 bytes; none of them is the satellite's.
    DecoderState kiss;
    EXPECT_TRUE(Load(kiss, dir / "junk", true).ok);
    EXPECT_GT(kiss.framesDecoded, 0);
    EXPECT_EQ(kiss.records.RecordCount(), 0);
    EXPECT_TRUE(kiss.beaconLog.empty());
    EXPECT_TRUE(kiss.packetStore.empty());
}

TEST(BadInput, OneEndlessLogLineIsOneFrameOfBoundedSize) {
    // A download packet whose hex text never ends: it fills the frame buffer once, and what the
    // stores keep of it is bounded by the buffer, not by the file.
    std::string text = LogLine("2018-03-07 21:45:01", Ax25("IVQZX", 0, PacketInfo(5, 1203, {1, 2, 3})));
    text.append(50u << 20, 'A');
    DecoderState s;
    DecodeLogText(s, text);
    EXPECT_EQ(s.framesDecoded, 1);
    EXPECT_GT(s.frame.length, 25'000'000);
    ASSERT_EQ(s.packetStore.size(), 1u);
    EXPECT_LT(s.packetStore[0].size(), 2u * kFrameBufferSize + 12);
    ASSERT_EQ(s.imagePacketLog.size(), 1u);
    EXPECT_EQ(s.imagePacketLog.front().packetIndex, 5);
}

TEST(BadInput, NulBytesCostAtMostTheirOwnLine) {
    const Bytes telemetry = Ax25("IVQZX", 0, TelemetryInfo());
    std::string nulInTime = LogLine("2018-03-07 21:45:02", telemetry);
    nulInTime[4] = '\0';
    std::string nulInHex = LogLine("2018-03-07 21:45:03", telemetry);
    nulInHex[60] = '\0';
    nulInHex[61] = '\0';
    std::string nulInHeader = LogLine("2018-03-07 21:45:04", telemetry);
    nulInHeader[22] = '\0';
    const std::string text = LogLine("2018-03-07 21:45:01", telemetry) + "\r\n" + nulInTime + "\r\n" + nulInHex +
                             "\r\n" + nulInHeader + "\r\n" + LogLine("2018-03-07 21:45:05", telemetry) + "\r\n";
    DecoderState s;
    DecodeLogText(s, text);
    // Only the line whose satellite header was spoilt is passed over.
    ASSERT_EQ(s.records.RecordCount(), 4);
    EXPECT_EQ(s.records.Record(1).rxTime.substr(0, 19), "2018-03-07 21:45:05");
    EXPECT_EQ(s.records.Record(2).rxTime.substr(0, 19), "2018-03-07 21:45:03");
    EXPECT_EQ(s.records.Record(3).rxTime.substr(0, 19), std::string("2018\0""03-07 21:45:02", 19));
    EXPECT_EQ(s.records.Record(4).rxTime.substr(0, 19), "2018-03-07 21:45:01");
}

TEST(BadInput, FieldStrengthJunkIsRefusedAndSampleLinesWithNulBytesMergeWithoutLoss) {
    ScratchFolder dir;
    struct Case {
        const char* name;
        std::string bytes;
        bool refused;
    };
    const Case cases[] = {
        {"binary junk", Junk(64 << 10, 3), true},
        {"one 50 MB line without a separator", std::string(50u << 20, '0'), true},
        {"NUL bytes in the timestamp and the level", std::string("2018-03-07\0 21:45:09,-9\0" "7.5\r\n", 29), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "fs.csv", c.bytes);
        ContinuumSamples samples;
        const FieldStrengthReadResult r = ReadFieldStrengthFile(samples, dir / "fs.csv");
        EXPECT_EQ(r.ok, !c.refused) << r.error;
        EXPECT_EQ(r.noSample, c.refused);
        EXPECT_EQ(static_cast<std::int64_t>(samples.entries.size()), r.added);
        EXPECT_LE(r.added + r.skipped + r.replaced, r.lines);
        for (const std::string& entry : samples.entries) (void)SampleLevel(entry);
    }
    // A NUL byte is text like any other: the entry keeps it and the level stops reading at it.
    ContinuumSamples samples;
    MergeFieldStrengthText(samples, std::string("2018-03-07\0 21:45:09,-9\0" "7.5", 27));
    ASSERT_EQ(samples.entries.size(), 1u);
    EXPECT_EQ(samples.entries[0], std::string("2018-03-07\0 21:45:09;-9\0" "7.5", 27));
    EXPECT_EQ(SampleLevel(samples.entries[0]), -9.0);
}

TEST(BadInput, AFileWhereTheWorkFolderNeedsAFolderStaysAsItWas) {
    DecoderState s;
    s.downloadList = {"00001"};
    ASSERT_TRUE(s.packetStore.AddText("00001|00001|FFD8" + Hex(TextBytes("JFIF")) + "FFD9"));

    ScratchFolder filesInTheWay;
    WriteBytes(filesInTheWay / "files", "my notes");
    const AssembleAllResult all = AssembleAllDownloads(s, filesInTheWay.path());
    ASSERT_EQ(all.downloads.size(), 1u);
    EXPECT_FALSE(all.downloads[0].written);
    EXPECT_NE(all.downloads[0].resultLine.find((filesInTheWay / "files").string() + ":"), std::string::npos)
        << all.downloads[0].resultLine;
    EXPECT_EQ(ReadBytes(filesInTheWay / "files"), "my notes");
    EXPECT_FALSE(fs::exists(filesInTheWay / "files.txt"));

    ScratchFolder imagesInTheWay;
    WriteBytes(imagesInTheWay / "images", "my picture list");
    ASSERT_TRUE(AssembleDownload(s, "00001", imagesInTheWay.path()).written);
    const ExtractResult pictures = ExtractJpegs("00001", imagesInTheWay.path());
    EXPECT_EQ(pictures.lines.size(), 2u);
    EXPECT_TRUE(pictures.saved.empty());
    ASSERT_EQ(pictures.errors.size(), 1u);
    EXPECT_NE(pictures.errors[0].find((imagesInTheWay / "images").string()), std::string::npos) << pictures.errors[0];
    EXPECT_EQ(ReadBytes(imagesInTheWay / "images"), "my picture list");
}

TEST(BadInput, ExportBelowAFileFailsAndKeepsTheFile) {
    ScratchFolder dir;
    WriteBytes(dir / "plain", "not a folder");
    const WriteResult r = WriteFileSafely(dir / "plain" / "pass.csv", [](std::ostream& out) { out << "x"; });
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.Message().find((dir / "plain" / "pass.csv").string()), std::string::npos) << r.Message();
    EXPECT_EQ(ReadBytes(dir / "plain"), "not a folder");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(BadInput, EmptyDownloadFileGivesOneLineAndNoPicture) {
    ScratchFolder dir;
    fs::create_directories(dir / "files");
    WriteBytes(dir / "files" / "00001.bin", "");
    const ExtractResult result = ExtractJpegs("00001", dir.path());
    EXPECT_EQ(result.lines, std::vector<std::string>{"001 | &H0 -> &H1"});
    EXPECT_TRUE(result.saved.empty());
    EXPECT_TRUE(result.errors.empty());
    EXPECT_FALSE(fs::exists(dir / "images"));
}
