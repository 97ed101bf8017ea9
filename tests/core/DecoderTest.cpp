/*
 * Drives the frame decoder end to end. Bytes built with the test FrameBuilder pass through a
 * KissDeframer into a DecoderState, and each test reads back what the state gathered: pass
 * metadata, beacon log, route label, download list, packet store, telemetry records, hex dump and
 * forwarder calls. A metadata frame sets the receive time that later frames are stamped with,
 * until the next metadata frame replaces or clears it. Kissed resets the state for a Kiss capture
 * before feeding. DecodeLogText covers the text-log path, with its own length and payload rules.
 */
#include <gtest/gtest.h>

#include "decode/Decoder.h"
#include "input/Readers.h"
#include "tests/core/FrameBuilder.h"

using namespace tarvik;
using namespace tarvik::test;

namespace {
// Every byte goes in one FeedKiss call, then FinishKiss closes the stream.
void FeedAll(DecoderState& s, const Bytes& bytes) {
    KissDeframer d;
    FeedKiss(s, d, bytes.data(), bytes.size());
    FinishKiss(s, d);
}
DecoderState Kissed(const Bytes& bytes) {
    DecoderState s;
    // true is the setting for Kiss captures; the log-mode test below passes false.
    ResetForOpen(s, true);
    FeedAll(s, bytes);
    return s;
}
// The text after "asy: " up to and including "UTC" becomes rxTime, and the three ';' fields that
// follow fill satAz, satEl and satIllum.
const std::string kMeta = "xx asy: 2019-01-02 03:04:05.678 UTC;181.5;12.25;87";
}  // namespace

TEST(DecodeCallsign, SsidAndSpaces) {
    FrameBuffer fb;
    Bytes f = Ax25("IVQZX", 1, {});
    // The frame starts at position 2, putting the destination address at 2, the source at 9 and
    // the source SSID byte at 15.
    for (std::size_t i = 0; i < f.size(); ++i) fb.Store(static_cast<int>(i) + 2, f[i]);
    EXPECT_EQ(DecodeCallsign(fb, 2), "CQ");
    EXPECT_EQ(DecodeCallsign(fb, 9), "IVQZX-1");
    // Only bits 1 to 4 of the SSID byte count: 0x62 still gives 1, while 0xE1 gives 0, which is
    // shown with no suffix.
    fb.Store(15, 0x62);
    EXPECT_EQ(DecodeCallsign(fb, 9), "IVQZX-1");
    fb.Store(15, 0xE1);
    EXPECT_EQ(DecodeCallsign(fb, 9), "IVQZX");
}

TEST(DecodeFrame, MetadataTexts) {
    struct Case { std::string text; std::string rxTime; double az, el, illum; std::string label; };
    // "12,5" converts only up to the comma, so satEl keeps its value; leading spaces, tabs and
    // exponents are accepted.
    const Case cases[] = {
        {kMeta, "2019-01-02 03:04:05.678 UTC", 181.5, 12.25, 87, "2019-01-02 03:04:05.678 UTC"},
        {"no time here", "", 1, 2, 3, "old"},
        {"asy: 12:00 UTC", "12:00 UTC", 1, 2, 3, "12:00 UTC"},
        {"t UTC;12,5", "t UTC", 12, 2, 3, "t UTC"},
        {"Asy: x UTC;5", "Asy: x UTC", 5, 2, 3, "Asy: x UTC"},  // the cut is case-sensitive
        // Numbers too large for a double do not convert: the values stay as they were.
        {"t UTC;" + std::string(400, '9') + ";1e400;-1e400", "t UTC", 1, 2, 3, "t UTC"},
        {"t UTC; 5;\t6;1e1", "t UTC", 5, 6, 10, "t UTC"},
    };
    for (const auto& c : cases) {
        DecoderState s;
        // The values set here show what a metadata text leaves alone. Without "UTC", rxTime is
        // cleared but the label and the three numbers stay.
        s.pass = {"before", 1, 2, 3};
        s.rxTimeLabel = "old";
        FeedAll(s, Metadata(c.text));
        EXPECT_EQ(s.pass.rxTime, c.rxTime) << c.text;
        EXPECT_EQ(s.pass.satAz, c.az) << c.text;
        EXPECT_EQ(s.pass.satEl, c.el) << c.text;
        EXPECT_EQ(s.pass.satIllum, c.illum) << c.text;
        EXPECT_EQ(s.rxTimeLabel, c.label) << c.text;
    }
}

TEST(DecodeFrame, MillisecondTimestampMetadata) {
    // 2021-03-04 05:06:07.089 UTC as big-endian milliseconds
    const std::uint64_t ms = 1614834367089ULL;
    Bytes b;
    // Most significant byte first.
    for (int i = 7; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(ms >> (8 * i)));
    DecoderState s;
    s.pass.satAz = 7;
    // An eight-byte Kiss(…, 9) frame only sets the time and label; satAz keeps its value.
    FeedAll(s, Kiss(b, 9));
    EXPECT_EQ(s.pass.rxTime, "2021-03-04 05:06:07.089 UTC");
    EXPECT_EQ(s.rxTimeLabel, s.pass.rxTime);
    EXPECT_EQ(s.pass.satAz, 7);
    // Out of range: read as text, which has no UTC.
    DecoderState t;
    t.pass.rxTime = "x";
    // All-zero milliseconds are out of range, so the bytes are read as text, and text without UTC
    // clears rxTime.
    FeedAll(t, Kiss(Bytes(8, 0), 9));
    EXPECT_EQ(t.pass.rxTime, "");
}

TEST(DecodeFrame, BeaconsOnlyFromTheSatellite) {
    // Only the satellite's SSID 1 text reaches beaconLog, stamped with the metadata time.
    // routeLabel follows the last frame from any station.
    auto s = Kissed(Concat({Metadata(kMeta), Kiss(Ax25("IVQZX", 1, TextBytes("TAR hello"))),
                            Kiss(Ax25("DL1ABC", 0, TextBytes("TAR other")))}));
    EXPECT_EQ(s.beaconLog, "2019-01-02 03:04:05.678 UTC: TAR hello\r\n");
    EXPECT_EQ(s.routeLabel, "from DL1ABC to CQ");
}

TEST(DecodeFrame, DownloadPacketsAndStores) {
    // Only IVQZX frames are logged, repeats included, which gives four log lines. The store drops
    // the exact repeat, and the download list comes out sorted and without duplicates.
    auto s = Kissed(Concat({
        Metadata("no time"),
        Kiss(Ax25("IVQZX", 0, PacketInfo(3, 12, {0xAA, 0xBB, 0xCC}))),
        Kiss(Ax25("IVQZX", 0, PacketInfo(3, 12, {0xAA, 0xBB, 0xCC}))),  // same again
        Kiss(Ax25("IVQZX", 0, PacketInfo(4, 7, {0x01}))),
        Kiss(Ax25("IVQZX", 0, PacketInfo(5, 7, {}))),
        Kiss(Ax25("KVQZX", 0, PacketInfo(6, 9, {0x01}))),  // not the satellite
    }));
    ASSERT_EQ(s.imagePacketLog.size(), 4u);
    // Indices are zero-padded to five digits and the payload byte count to three.
    EXPECT_EQ(s.imagePacketLog.Line(0), " | pktIdx:00003 | grndIdx:00012 | payload: 003");
    EXPECT_EQ(s.downloadList, (std::vector<std::string>{"00007", "00012"}));
    // The payload runs to all but the last frame byte; the last byte of the last packet is 0x00
    // of the unused bytes when the payload is empty.
    ASSERT_EQ(s.packetStore.size(), 3u);
    EXPECT_EQ(s.packetStore[0], "00012|00003|AABB");
    EXPECT_EQ(s.packetStore[1], "00007|00004|");
    EXPECT_EQ(s.packetStore[2], "00007|00005|");
}

TEST(DecodeFrame, TelemetryLengthLimitsAndHexDump) {
    Bytes info = TelemetryInfo();
    Bytes frame81 = Ax25("IVQZX", 0, info);
    ASSERT_EQ(frame81.size(), 81u);
    Bytes frame97 = frame81;
    frame97.resize(97, 0x11);
    Bytes frame98 = frame81;
    frame98.resize(98, 0x11);
    Bytes frame66 = frame81;
    frame66.resize(66);  // too short to reach position 82
    auto s = Kissed(Concat({Kiss(frame81), Kiss(frame97), Kiss(frame98), Kiss(frame66)}));
    // Of the 81-, 97-, 98- and 66-byte frames, only the first two become records, so 97 bytes is
    // the longest accepted from a capture.
    EXPECT_EQ(s.records.RecordCount(), 2);
    EXPECT_EQ(s.records.Record(1).route, "from IVQZX to CQ");
    // Header, then one line per record: number, ": ", command byte and every frame byte, each with a space.
    const std::string dump = s.hexDump.Text();
    ASSERT_EQ(dump.substr(0, HexDumpHeader().size()), HexDumpHeader());
    // The first record's line runs from the end of the header to the next CRLF.
    const std::string line1 = dump.substr(HexDumpHeader().size(), dump.find("\r\n", HexDumpHeader().size()) - HexDumpHeader().size());
    EXPECT_EQ(line1.substr(0, 8), "001: 00 ");
    // "001: " is five characters, and each of the 82 bytes (command byte plus 81 frame bytes)
    // takes three.
    EXPECT_EQ(line1.size(), 5u + 82 * 3);
    EXPECT_EQ(HexDumpHeader().find("\r\n"), 235u);
}

TEST(DecodeFrame, PacketThatIsAlsoTelemetry) {
    Bytes info = TelemetryInfo(9, 4, 3);
    auto s = Kissed(Kiss(Ax25("IVQZX", 0, info)));
    // One frame can count as both a telemetry record and a stored packet.
    EXPECT_EQ(s.records.RecordCount(), 1);
    EXPECT_EQ(s.packetStore.size(), 1u);
    EXPECT_EQ(s.imagePacketLog.Line(0), " | pktIdx:00009 | grndIdx:00004 | payload: 056");
}

TEST(DecodeFrame, ShortFramesNeverRepeatEarlierFields) {
    // A full telemetry frame, then a frame that only has the first bytes of the same header: the
    // left-over bytes must not make it telemetry, a packet or a route.
    Bytes full = Ax25("IVQZX", 0, TelemetryInfo(1, 2, 3));
    // The first ten bytes equal the full frame's, so any bytes kept from the earlier frame would
    // complete the header.
    Bytes cut(full.begin(), full.begin() + 10);
    auto s = Kissed(Concat({Kiss(full), Kiss(cut)}));
    EXPECT_EQ(s.records.RecordCount(), 1);
    EXPECT_EQ(s.imagePacketLog.size(), 1u);
    EXPECT_EQ(s.routeLabel, "from IVQZX to CQ");
    // Both frames count as decoded even though only the first yields anything.
    EXPECT_EQ(s.framesDecoded, 2);
}

TEST(DecodeFrame, LogModeRanges) {
    DecoderState s;
    // false selects log mode, where each line is "time|hex" text rather than Kiss bytes.
    ResetForOpen(s, false);
    Bytes frame = Ax25("IVQZX", 0, TelemetryInfo(2, 5, 3));
    frame.resize(99, 0x22);  // 99 bytes is still telemetry in log mode
    std::string log = "2018-03-07 21:45:09|" + Hex(frame) + "\r\n";
    DecodeLogText(s, log);
    ASSERT_EQ(s.records.RecordCount(), 1);
    // Log times get " UTC" appended, and log records carry no route.
    EXPECT_EQ(s.records.Record(1).rxTime, "2018-03-07 21:45:09 UTC");
    EXPECT_EQ(s.records.Record(1).route, "");
    EXPECT_EQ(s.hexDump.Text().substr(0, 8), "001: 00 ");
    // 100 bytes (command byte plus 99) at three characters each, then a closing CRLF.
    EXPECT_EQ(s.hexDump.Text().size(), 5u + 100 * 3 + 2);
    // Payload: all but the last two frame bytes.
    ASSERT_EQ(s.packetStore.size(), 1u);
    // 12 is the length of the "00005|00002|" prefix, and (97 - 30) * 2 hex digits follow it.
    EXPECT_EQ(s.packetStore[0].size(), 12u + (97 - 30) * 2);
}

TEST(DecodeFrame, TellsTheForwarderOfEverySatelliteFrameWithItsReceiveTime) {
    const Bytes beacon = Ax25("IVQZX", 1, TextBytes("TAR hello"));
    const Bytes packet = Ax25("IVQZX", 0, PacketInfo(3, 12, {0xC0, 0xDB}));  // escaped in the capture
    const Bytes telemetry = Ax25("IVQZX", 0, TelemetryInfo());
    DecoderState s;
    ResetForOpen(s, true);
    std::vector<std::pair<std::string, std::string>> told;
    // The callback gets the AX.25 bytes after Kiss unescaping, so 0xC0 and 0xDB arrive exactly as
    // in the packet.
    s.onSatelliteFrame = [&](std::span<const std::uint8_t> ax25, const std::string& rxTime) {
        told.emplace_back(Hex(Bytes(ax25.begin(), ax25.end())), rxTime);
    };
    FeedAll(s, Concat({Kiss(beacon), Metadata(kMeta), Kiss(beacon), Kiss(Ax25("DL1ABC", 0, TextBytes("TAR other"))),
                       Kiss(Ax25("IVQZX", 0, TextBytes("chat"))), Kiss(packet), Metadata("no time"), Kiss(telemetry)}));
    const std::string time = "2019-01-02 03:04:05.678 UTC";
    // Satellite beacons, packets and telemetry are told; other stations and the satellite's plain
    // "chat" text are not. The time is empty before the first metadata and again after "no time".
    const std::vector<std::pair<std::string, std::string>> expected = {
        {Hex(beacon), ""}, {Hex(beacon), time}, {Hex(packet), time}, {Hex(telemetry), ""}};
    EXPECT_EQ(told, expected);
}
