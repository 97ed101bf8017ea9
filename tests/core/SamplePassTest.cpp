// The committed sample pass (samples/, written by tarvik-make-pass --seed 1) decodes into what the
// generator put in it. The expected numbers are the generator's own summary for that seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "decode/Decoder.h"
#include "downloads/Downloads.h"
#include "input/Readers.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using tarvik::testing::ReadBytes;
using tarvik::testing::ScratchFolder;

fs::path Sample(const std::string& name) { return fs::path(TARVIK_SOURCE_DIR) / "samples" / name; }

int CountLines(const std::string& text) {
    int n = 0;
    for (std::size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++n;
    return n;
}

// Width and height from the first baseline or progressive frame header of a JPEG.
bool JpegSize(const std::string& jpeg, int& width, int& height) {
    std::size_t p = 2;
    while (p + 9 < jpeg.size()) {
        if (static_cast<unsigned char>(jpeg[p]) != 0xFF) return false;
        const unsigned marker = static_cast<unsigned char>(jpeg[p + 1]);
        const std::size_t length = (static_cast<unsigned char>(jpeg[p + 2]) << 8) | static_cast<unsigned char>(jpeg[p + 3]);
        if (marker == 0xC0 || marker == 0xC2) {
            height = (static_cast<unsigned char>(jpeg[p + 5]) << 8) | static_cast<unsigned char>(jpeg[p + 6]);
            width = (static_cast<unsigned char>(jpeg[p + 7]) << 8) | static_cast<unsigned char>(jpeg[p + 8]);
            return true;
        }
        p += 2 + length;
    }
    return false;
}

DecoderState DecodeKissSample() {
    DecoderState state;
    ResetForOpen(state, true);
    EXPECT_TRUE(DecodeKissFile(state, Sample("tarvik_pass.kss").string()));
    return state;
}

TEST(SamplePass, KissCaptureGivesEveryKindOfFrame) {
    const DecoderState state = DecodeKissSample();

    EXPECT_EQ(state.records.RecordCount(), 67);
    EXPECT_EQ(CountLines(state.beaconLog), 10);
    EXPECT_EQ(state.beaconLog.rfind("2026-11-03 10:15:", 0), 0u) << state.beaconLog.substr(0, 80);
    EXPECT_NE(state.beaconLog.find(" UTC: TAR Tarvik-1 up 3d 04:"), std::string::npos);
    EXPECT_EQ(state.imagePacketLog.size(), 51u);
    EXPECT_EQ(state.downloadList, (std::vector<std::string>{"01203", "01204"}));
    // 24 packets of the first download (three of them received twice) and 24 of the second.
    EXPECT_EQ(state.packetStore.size(), 48u);
    // Frames of other stations only show up as the route of the moment; the last frame is the
    // satellite's.
    EXPECT_EQ(state.routeLabel, "from IVQZX to CQ");

    EXPECT_EQ(state.receptionSummary, "2310 | 2361 | 51");
    std::string expectedMap(52, kReceivedCell);
    for (int missing : {2336, 2337, 2351, 2357}) expectedMap[static_cast<std::size_t>(missing - 2310)] = '.';
    EXPECT_EQ(state.receptionMap, expectedMap);
}

TEST(SamplePass, KissTelemetryMovesPlausiblyOverThePass) {
    const DecoderState state = DecodeKissSample();
    ASSERT_GT(state.records.RecordCount(), 1);
    std::optional<TelemetryRecord> previous;
    for (std::int64_t n = 1; n <= state.records.RecordCount(); ++n) {
        const TelemetryRecord r = state.records.Record(n);
        SCOPED_TRACE("record " + std::to_string(n) + " at " + std::string(r.rxTime));
        ASSERT_EQ(r.rxTime.size(), 27u);
        EXPECT_EQ(r.rxTime.substr(0, 14), "2026-11-03 10:");
        EXPECT_EQ(r.route, "from IVQZX to CQ");
        EXPECT_EQ(r.value[3], 56);                        // payload size
        EXPECT_EQ(r.value[4], 37);                        // reboots
        EXPECT_GE(r.value[22], 7600);                     // battery, mV
        EXPECT_LE(r.value[22], 8200);
        EXPECT_NEAR(r.value[14], 3.2, 0.2);               // spin, d/s
        EXPECT_NEAR(r.value[36], 41, 8);                  // field strength, uT
        EXPECT_GE(r.value[37], 0);                        // azimuth
        EXPECT_LT(r.value[37], 360);
        EXPECT_GE(r.value[38], 0);                        // elevation
        EXPECT_LE(r.value[38], 48);
        EXPECT_GE(r.value[39], 0);                        // illumination
        EXPECT_LE(r.value[39], 100);
        if (previous) {
            EXPECT_GT(r.rxTime, previous->rxTime);
            EXPECT_GT(r.value[0], previous->value[0]);    // telemetry counter
            EXPECT_NEAR(r.value[5] - previous->value[5], 10, 31);  // uptime, s: one or a few frames later
            EXPECT_GT(r.value[6], previous->value[6]);    // UNIX time
        }
        previous = r;
    }
    // The satellite enters the Earth's shadow late in the pass.
    EXPECT_EQ(state.records.Record(1).value[39], 100);
    EXPECT_EQ(state.records.Record(state.records.RecordCount()).value[39], 0);
}

TEST(SamplePass, SatnogsLogGivesTelemetryAndPartOfTheSecondDownload) {
    DecoderState state;
    ResetForOpen(state, false);
    ASSERT_TRUE(DecodeLogFile(state, Sample("tarvik_pass_satnogs.csv").string()));

    EXPECT_EQ(state.records.RecordCount(), 42);
    EXPECT_EQ(state.imagePacketLog.size(), 11u);
    EXPECT_EQ(state.downloadList, std::vector<std::string>{"01204"});
    EXPECT_EQ(state.packetStore.size(), 11u);
    EXPECT_TRUE(state.beaconLog.empty());
    // The log lists the newest frame first and is read from its end, so the records run forward.
    for (std::int64_t n = 2; n <= state.records.RecordCount(); ++n) {
        EXPECT_TRUE(state.records.Record(n).route.empty());
        EXPECT_GT(state.records.Record(n).value[6], state.records.Record(n - 1).value[6]) << "record " << n;
    }
}

TEST(SamplePass, FieldStrengthFilesCoverTheTelemetryTimes) {
    const std::string fs1 = ReadBytes(Sample("tarvik_pass_fs1.csv"));
    const std::string fs2 = ReadBytes(Sample("tarvik_pass_fs2.csv"));
    EXPECT_EQ(CountLines(fs1), 721);
    EXPECT_EQ(CountLines(fs2), 401);
    const DecoderState state = DecodeKissSample();
    for (std::int64_t n = 1; n <= state.records.RecordCount(); ++n) {
        const std::string second(state.records.Record(n).rxTime.substr(0, 19));
        EXPECT_NE(fs1.find(second + ","), std::string::npos) << second;
    }
}

TEST(SamplePass, CompleteDownloadGivesThePictureBack) {
    const DecoderState state = DecodeKissSample();
    ScratchFolder work;
    const std::string sent = ReadBytes(Sample("tarvik_pass_download_01203.jpg"));
    ASSERT_GT(sent.size(), 1000u);

    const DownloadResult whole = AssembleDownload(state, "01203", work.path());
    ASSERT_TRUE(whole.written) << whole.resultLine;
    EXPECT_TRUE(whole.image);
    EXPECT_EQ(whole.packets.size(), 24u);  // the repeats carry the same bytes and are kept once
    EXPECT_EQ(ReadBytes(whole.file), sent);

    const ExtractResult pictures = ExtractJpegs("01203", work.path());
    EXPECT_EQ(pictures.lines.size(), 2u);
    ASSERT_EQ(pictures.saved, std::vector<std::int64_t>{1});
    const std::string picture = ReadBytes(ImageFilePath(work.path(), 1));
    EXPECT_EQ(picture, sent);
    int width = 0, height = 0;
    ASSERT_TRUE(JpegSize(picture, width, height));
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
}

TEST(SamplePass, DownloadWithGapsComesOutShort) {
    const DecoderState state = DecodeKissSample();
    ScratchFolder work;
    const std::string sent = ReadBytes(Sample("tarvik_pass_download_01204.jpg"));

    const DownloadResult gappy = AssembleDownload(state, "01204", work.path());
    ASSERT_TRUE(gappy.written) << gappy.resultLine;
    EXPECT_EQ(gappy.packets.size(), 24u);
    // Four full packets of 200 bytes are missing; the rest joins without gaps.
    EXPECT_EQ(gappy.size, sent.size() - 4 * 200);
    const std::string bytes = ReadBytes(gappy.file);
    EXPECT_EQ(bytes.substr(0, 400), sent.substr(0, 400));
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\xFF\xD9");
}

}  // namespace
}  // namespace tarvik
