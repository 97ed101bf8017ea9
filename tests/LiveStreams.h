#pragma once
// KISS streams as live sources send them, and the comparison of two decoder states, shared by the
// core tests of the live stream and the tests of the live sources.
#include <gtest/gtest.h>

#include <string>

#include "decode/Decoder.h"
#include "tests/core/FrameBuilder.h"

namespace tarvik::testing {

inline std::string AsString(const test::Bytes& b) { return std::string(b.begin(), b.end()); }

// Receive time as some station software sends it: 8 bytes of big-endian milliseconds.
inline test::Bytes BinaryTime(std::uint64_t ms) {
    test::Bytes b;
    for (int shift = 56; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(ms >> shift));
    return test::Kiss(b, 9);
}

// A telemetry frame whose fields hold C0 and DB, so the stream carries escapes.
inline test::Bytes EscapedTelemetry(int packetIndex) {
    test::Bytes info = test::TelemetryInfo(packetIndex, 0xC0DB, 1);
    for (std::size_t i = 9; i < info.size(); i += 7) info[i] = (i % 2) ? 0xC0 : 0xDB;
    return test::Ax25("IVQZX", 1, info);
}

// A pass as a soundmodem would send it: telemetry, beacons, download packets and another station,
// on ports 0 to 3, with back-to-back FENDs. withTimes puts a binary time frame before each frame.
inline std::string PassStream(bool withTimes, int frames = 12) {
    using namespace test;
    std::string s;
    for (int i = 0; i < frames; ++i) {
        if (withTimes) s += AsString(BinaryTime(1700000000000ULL + 1000ULL * static_cast<unsigned>(i)));
        const auto port = static_cast<std::uint8_t>((i % 4) << 4);
        Bytes frame;
        switch (i % 4) {
            case 0: frame = EscapedTelemetry(i + 1); break;
            case 1: frame = Ax25("IVQZX", 0, TextBytes("TAR beacon " + std::to_string(i))); break;
            case 2: frame = Ax25("IVQZX", 0, PacketInfo(i, 1203, {0xC0, 0xDB, 0xFF, static_cast<std::uint8_t>(i)})); break;
            default: frame = Ax25("DL1ABC", 0, TextBytes("TAR not the satellite")); break;
        }
        s += AsString(Kiss(frame, port));
        if (i % 3 == 0) s += std::string(2, '\xC0');  // empty frames between
    }
    return s;
}

// Everything a user can see or export of a decoding.
inline void ExpectSameDecoding(const DecoderState& a, const DecoderState& b) {
    ASSERT_EQ(a.records.RecordCount(), b.records.RecordCount());
    for (std::int64_t n = 1; n <= a.records.RecordCount(); ++n) {
        EXPECT_EQ(a.records.Record(n).rxTime, b.records.Record(n).rxTime) << "record " << n;
        EXPECT_EQ(a.records.Record(n).route, b.records.Record(n).route) << "record " << n;
        EXPECT_EQ(a.records.Record(n).value, b.records.Record(n).value) << "record " << n;
    }
    EXPECT_EQ(a.beaconLog, b.beaconLog);
    ASSERT_EQ(a.imagePacketLog.size(), b.imagePacketLog.size());
    for (std::size_t i = 0; i < a.imagePacketLog.size(); ++i) EXPECT_EQ(a.imagePacketLog.Line(i), b.imagePacketLog.Line(i));
    EXPECT_EQ(a.packetStore, b.packetStore);
    EXPECT_EQ(a.hexDump, b.hexDump);
    EXPECT_EQ(a.receptionSummary, b.receptionSummary);
    EXPECT_EQ(a.receptionMap, b.receptionMap);
}

}  // namespace tarvik::testing
