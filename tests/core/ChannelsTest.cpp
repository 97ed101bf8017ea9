/*
 * Checks the telemetry channel table, the decoding of raw frame bytes into channel values, and the
 * text each value is shown as. The helpers place little-endian bytes at absolute frame positions
 * in a FrameBuffer. They then run DecodeTelemetry once, with a given pass context and a previous
 * direction of zero, and format a channel with the default NumberLocale. Each case therefore reads
 * as bytes in and text out.
 */
#include <gtest/gtest.h>

#include "decode/Channels.h"

using namespace tarvik;

namespace {
// Raw bytes placed at a frame position, then one record decoded.
TelemetryRecord DecodeWith(std::initializer_list<std::pair<int, std::vector<std::uint8_t>>> fields,
                           PassContext pass = {}) {
    FrameBuffer fb;
    for (auto& [pos, bytes] : fields) {
        // pos is bound const from the initializer list, so a copy is advanced across the field's
        // consecutive positions.
        int p = pos;
        for (auto b : bytes) fb.Store(p++, b);
    }
    TelemetryRecord r;
    // The previous direction starts at 0, so a frame whose x and y are both zero decodes with
    // direction 0.
    double last = 0;
    DecodeTelemetry(fb, pass, r, last);
    return r;
}
// Two's-complement 16-bit value as low byte then high byte, e.g. -12 (0xFFF4) becomes 0xF4, 0xFF.
std::vector<std::uint8_t> S16(int v) {
    auto u = static_cast<std::uint16_t>(v);
    return {static_cast<std::uint8_t>(u & 0xFF), static_cast<std::uint8_t>(u >> 8)};
}
std::string Show(int c, double v) { return FormatChannelValue(c, v, NumberLocale{}); }
}  // namespace

TEST(ChannelTable, CaptionsAndUnits) {
    EXPECT_STREQ(Channel(0).caption, "packetIndex");
    // Two different channel numbers share one caption.
    EXPECT_STREQ(Channel(21).caption, Channel(32).caption);
    EXPECT_STREQ(Channel(9).unit, "\xB5T");
    EXPECT_STREQ(Channel(7).unit, "C");
    EXPECT_STREQ(Channel(36).caption, "Mag F (calc)");
    EXPECT_STREQ(Channel(39).unit, "%");
}

TEST(DecodeTelemetry, ScaledChannelsShowAsTheSatelliteMeans) {
    struct Case { int channel; int position; std::vector<std::uint8_t> bytes; const char* shown; };
    // 328 × 10 / 23 ≈ 142.61 matches the 23-to-10 ratio used below. 0xFB at position 37 shows as
    // -5, so it is read signed. 0x34, 0x12 at 80 is read little-endian as 0x1234 = 4660. Integer
    // channels show no decimals.
    const Case cases[] = {
        {9, 39, S16(328), "142.61"},
        {9, 39, S16(-32768), "-14246.96"},
        {12, 45, S16(0), "-0.02"},
        {14, 49, S16(0), "0.00"},
        {15, 51, {0xFC, 0x3F}, "2500.00"},      // 16380
        {17, 54, {255}, "14.00"},
        {18, 55, {255}, "6.00"},
        {19, 56, {0}, "-50.00"},
        {19, 56, {255}, "200.00"},
        {20, 57, {128}, "75.49"},
        {7, 37, {0xFB}, "-5"},
        {31, 77, S16(-12), "-12"},
        {33, 80, {0x34, 0x12}, "4660"},
    };
    for (const auto& c : cases) {
        auto r = DecodeWith({{c.position, c.bytes}});
        EXPECT_EQ(Show(c.channel, r.value[static_cast<std::size_t>(c.channel)]), c.shown) << "channel " << c.channel;
    }
    // An all-ones raw value must decode above 2500, which is the value of 16380, so it is not
    // taken as -1.
    auto r = DecodeWith({{51, {0xFF, 0xFF}}});
    EXPECT_GT(r.value[15], 2500);
}

TEST(DecodeTelemetry, UptimeAndDateTexts) {
    // Both 1.5 and 2.5 show as 2, so halves are not all rounded up.
    EXPECT_EQ(Show(5, 1.5), "2  (0d 00:00:02)");
    EXPECT_EQ(Show(5, 2.5), "2  (0d 00:00:02)");
    // 3,000,000 s = 34 × 86,400 + 62,400 s, and 62,400 s is 17 h 20 min.
    auto r = DecodeWith({{29, {0x00, 0x5E, 0xD0, 0xB2}}});  // 3e9 ms
    EXPECT_EQ(Show(5, r.value[5]), "3000000  (34d 17:20:00)");
    // Channel 6 counts seconds from 1970-01-01 00:00:00; 86400 below lands one day later.
    EXPECT_EQ(Show(6, 0), "1970-01-01 00:00:00");
    // A custom locale replaces both the decimal separator and the whole date text.
    NumberLocale de;
    de.decimalSeparator = ',';
    de.formatDateTime = [](const DateTime& d) { return std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year); };
    EXPECT_EQ(FormatChannelValue(6, 86400, de), "2.1.1970");
    EXPECT_EQ(FormatChannelValue(9, 1.5, de), "1,50");
}

TEST(DecodeTelemetry, DirectionAndFieldStrength) {
    struct Case { int x, y; const char* direction; };
    // raw 23 scales to 10 uT
    const Case cases[] = {{23, 23, "45.00"}, {23, -23, "315.00"}, {-23, 23, "135.00"}, {-23, 0, "180.00"}, {23, 0, "0.00"}};
    for (const auto& c : cases) {
        auto r = DecodeWith({{39, S16(c.x)}, {41, S16(c.y)}});
        EXPECT_EQ(Show(35, r.value[35]), c.direction) << c.x << "," << c.y;
    }
    auto r = DecodeWith({{39, S16(23)}, {41, S16(23)}});
    EXPECT_NEAR(r.value[35], 44.99999998, 1e-8);  // the ground software's pi constant
    // Both zero: the previous direction stays.
    FrameBuffer fb;
    TelemetryRecord rec;
    double last = 123.0;
    DecodeTelemetry(fb, {}, rec, last);
    EXPECT_EQ(rec.value[35], 123.0);
    // raw 69, 92, 276 scale to 30, 40, 120 uT: a field of 130 uT
    auto m = DecodeWith({{39, S16(69)}, {41, S16(92)}, {43, S16(276)}});
    EXPECT_EQ(Show(36, m.value[36]), "130.00");
}

TEST(DecodeTelemetry, PassValuesAreCopied) {
    // Azimuth, elevation and illumination go straight into channels 37 to 39.
    PassContext pass{"t", 181.5, 12.25, 87};
    auto r = DecodeWith({}, pass);
    EXPECT_EQ(r.value[37], 181.5);
    EXPECT_EQ(r.value[38], 12.25);
    EXPECT_EQ(r.value[39], 87);
    // A default PassContext yields zeros, shown with two decimals.
    auto zero = DecodeWith({});
    EXPECT_EQ(Show(37, zero.value[37]), "0.00");
}
