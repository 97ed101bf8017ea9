/*
 * Tests the decode stores. ByteRuns must keep each appended run intact across its fixed-size
 * blocks, and HexDump must produce CR LF lines with numbered records. PacketStore must keep each
 * packet once, in a fixed text form, and RecordStore must give back each record exactly as decoded
 * when it was added. Each test fills a store only through its adding methods, then compares what
 * comes back with independently built expectations.
 */
#include "decode/Stores.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/Channels.h"

using namespace tarvik;

namespace {

// Each byte is seed plus i modulo 31, so neighbouring bytes differ and runs built from different
// seeds differ. For example, seed 'a' gives 'a' again at i = 31.
std::string Filled(std::size_t size, char seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + i % 31);
    return s;
}

}  // namespace

TEST(ByteRuns, EveryRunReadsBackIntactAcrossBlocksAndAfterTakingOneBack) {
    // Runs that fill a block to its last byte, overflow into the next, are empty, or are longer
    // than a whole block.
    const std::vector<std::size_t> sizes = {ByteRuns::kBlockSize - 10, 10, 0, 1, ByteRuns::kBlockSize + 5, 3, 600};
    ByteRuns runs;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        expected.push_back(Filled(sizes[i], static_cast<char>('a' + i)));
        // Each run is handed over as two views split at half its size, so Append must join them
        // into one run. For size 0 both halves are empty, and for size 1 only the first is.
        runs.Append(std::string_view(expected.back()).substr(0, sizes[i] / 2),
                    std::string_view(expected.back()).substr(sizes[i] / 2));
    }
    // Taking back the last run and then appending "tail" checks that the popped bytes do not stay
    // attached to the next run.
    runs.PopBack();
    expected.pop_back();
    runs.Append("tail");
    expected.push_back("tail");
    ASSERT_EQ(runs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(runs[i] == expected[i]) << "run " << i;
}

TEST(HexDump, TextIsItsLinesEachEndedByCrLf) {
    HexDump dump;
    dump.ResetWithHeader();
    // Record numbers are padded to three digits, as in "001", while 1234 keeps all four. Each byte
    // is written as uppercase hex followed by a space. For the two-piece record, the test expects
    // 00 to come before 7F.
    dump.AddRecord(1, std::string("\x00\xAB", 2));
    dump.AddRecord(1234, "\x7F", std::string_view("\0", 1));
    std::string joined;
    for (std::size_t i = 0; i < dump.LineCount(); ++i) joined += dump.Line(i) + "\r\n";
    // The header takes two lines and the two records take the other two. The header text begins
    // with five spaces.
    EXPECT_EQ(dump.LineCount(), 4u);
    // Text() must equal every Line() followed by CR LF, and TextSize() must equal its length.
    EXPECT_EQ(dump.Text(), joined);
    EXPECT_EQ(dump.Text().size(), dump.TextSize());
    EXPECT_EQ(dump.Line(2), "001: 00 AB ");
    EXPECT_EQ(dump.Line(3), "1234: 00 7F ");
    EXPECT_EQ(dump.Text().substr(0, 5), "     ");
}

TEST(PacketStore, KeepsEachPacketOnceAndShowsItAsText) {
    PacketStore store;
    // Add returns true only for a packet not already held. Identity covers download, packet number
    // and payload, so changing any one of them gives a new entry.
    EXPECT_TRUE(store.Add(12, 3, "\xAA\xBB"));
    EXPECT_FALSE(store.Add(12, 3, "\xAA\xBB"));
    EXPECT_TRUE(store.Add(12, 3, "\xAA"));   // a shorter payload is another packet
    EXPECT_TRUE(store.Add(13, 3, "\xAA\xBB"));  // so is another download's
    EXPECT_TRUE(store.Add(65535, 65535, ""));
    ASSERT_EQ(store.size(), 4u);
    // The text form is a five-digit download, a five-digit packet and the uppercase hex payload,
    // joined by '|'. PacketText leaves out the download part.
    EXPECT_EQ(store[0], "00012|00003|AABB");
    EXPECT_EQ(store[1], "00012|00003|AA");
    EXPECT_EQ(store.PacketText(2), "00003|AABB");
    EXPECT_EQ(store[3], "65535|65535|");
    // AddText parses the same form and refuses a packet already present.
    EXPECT_FALSE(store.AddText("00012|00003|AABB"));
}

TEST(PacketStore, RefusesTextsThatAreNoPacketEntry) {
    // Each text breaks one rule: a four-digit field, an odd hex length, lowercase hex, non-hex
    // digits, a number above 65535, a wrong separator, or empty text.
    const char* const bad[] = {"0001|00003|AA", "00001|0003|AA", "00001|00003|A", "00001|00003|aa",
                               "00001|00003|GG", "70000|00003|AA", "00001-00003|AA", ""};
    for (const char* text : bad) {
        PacketStore store;
        EXPECT_FALSE(store.AddText(text)) << text;
        EXPECT_TRUE(store.empty()) << text;
    }
}

TEST(RecordStore, ValuesComeBackAsDecodedWhenTheRecordWasAdded) {
    // The direction of a record with Magn X = Magn Y = 0 is carried from the one before, so the
    // store must give back what was decoded then, not what a lone decode would give now.
    RecordStore store;
    std::vector<TelemetryRecord> expected;
    double storeDirection = 0, directDirection = 0;
    const int magnetics[][2] = {{100, 50}, {0, 0}, {-30, 0}, {7, -9}};
    for (int k = 0; k < 4; ++k) {
        FrameBuffer fb;
        // Fills positions 21 to 82 with values that also depend on k, so the four records differ.
        for (int p = 21; p <= 82; ++p) fb.Store(p, static_cast<std::uint8_t>(p * 7 + k));
        for (int axis = 0; axis < 2; ++axis) {
            const auto v = static_cast<std::uint16_t>(magnetics[k][axis]);
            // Magn X and Magn Y go in as little-endian 16-bit values at 39/40 and 41/42. A
            // negative goes through the uint16 cast as two's complement, so -30 becomes 0xFFE2,
            // stored as E2 then FF.
            fb.Store(39 + 2 * axis, static_cast<std::uint8_t>(v & 0xFF));
            fb.Store(40 + 2 * axis, static_cast<std::uint8_t>(v >> 8));
        }
        PassContext pass;
        // The first two records share a receive time, which checks that the time is kept per
        // record.
        pass.rxTime = k < 2 ? "2026-11-03 10:00:00.000 UTC" : "2026-11-03 10:00:05.000 UTC";
        pass.satAz = 10.5 * k;
        pass.satEl = 3.25 * k;
        pass.satIllum = 99 - k;
        // The store and the direct decode each carry their own direction value, so both paths see
        // the same history.
        store.Add(fb, pass, k == 3 ? "from IVQZX to CQ" : "", storeDirection);
        TelemetryRecord direct;
        DecodeTelemetry(fb, pass, direct, directDirection);
        direct.rxTime = store.RxTime(k + 1);
        expected.push_back(direct);
    }
    ASSERT_EQ(store.RecordCount(), 4);
    for (int k = 0; k < 4; ++k) {
        const TelemetryRecord got = store.Record(k + 1);
        EXPECT_EQ(got.value, expected[static_cast<std::size_t>(k)].value) << "record " << k + 1;
        for (int c = 0; c < kChannelCount; ++c) EXPECT_EQ(store.Value(k + 1, c), got.value[static_cast<std::size_t>(c)]) << c;
    }
    // Record 2 has Magn X = Magn Y = 0, so its direction, channel 35, must equal record 1's.
    EXPECT_EQ(store.Record(2).value[35], store.Record(1).value[35]);
    EXPECT_EQ(store.Record(2).rxTime, "2026-11-03 10:00:00.000 UTC");
    EXPECT_EQ(store.Record(3).rxTime, "2026-11-03 10:00:05.000 UTC");
    EXPECT_EQ(store.Record(4).route, "from IVQZX to CQ");
    EXPECT_TRUE(store.Record(1).route.empty());
}
