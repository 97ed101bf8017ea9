/*
 * Checks the byte-field readers over a FrameBuffer, the little-endian range reader, and the text
 * and number helpers. WithBytes stores bytes at consecutive absolute positions, so a test reads
 * from the same position it stored at. The number tests fix the rounding rules: FormatFixed2
 * rounds the exact binary value with ties away from zero, and RoundHalfEven sends halves to the
 * even neighbour. They also fix the prefix rule of ReadNumber, and require every
 * ShortestNumberText output to read back through ReadNumber as the same double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <limits>

#include "decode/Fields.h"
#include "decode/Hex.h"

using namespace tarvik;

namespace {
// Stores each byte at its own position, counting up from at. A position outside the buffer is
// dropped by Store without failing.
FrameBuffer WithBytes(std::int64_t at, std::initializer_list<std::uint8_t> bytes) {
    FrameBuffer fb;
    for (auto b : bytes) fb.Store(at++, b);
    return fb;
}
}  // namespace

// Multi-byte fields are little-endian: {0xFF, 0x7F} is 0x7FFF = 32767, and {0x00, 0x80} is 0x8000,
// which is -32768 as a signed 16-bit value. Signed reads are two's complement, so 0xFB gives -5.
TEST(FieldReaders, SignedAndUnsignedWidths) {
    EXPECT_EQ(*ReadS8(WithBytes(1, {0xFB}), 1), -5);
    EXPECT_EQ(*ReadS8(WithBytes(1, {0x7F}), 1), 127);
    EXPECT_EQ(*ReadS8(WithBytes(1, {0x80}), 1), -128);
    EXPECT_EQ(*ReadS16(WithBytes(1, {0xFF, 0x7F}), 1), 32767);
    EXPECT_EQ(*ReadS16(WithBytes(1, {0x00, 0x80}), 1), -32768);
    EXPECT_EQ(*ReadS16(WithBytes(1, {0xFE, 0xFF}), 1), -2);
    EXPECT_EQ(*ReadU16(WithBytes(1, {0xFF, 0xFF}), 1), 65535);
    EXPECT_EQ(*ReadU32(WithBytes(1, {0x00, 0x00, 0x00, 0x80}), 1), 2147483648u);
    EXPECT_EQ(*ReadU32(WithBytes(1, {0xFF, 0xFF, 0xFF, 0xFF}), 1), 4294967295u);
    // A field stored at 7 is read at 7: positions are absolute, not counted from the first stored
    // byte.
    EXPECT_EQ(*ReadU8(WithBytes(7, {0xAB}), 7), 0xAB);
}

// Valid positions run from 1 to 512. Position 0 and 513 fail, a 16-bit field at 511 fits (511 and
// 512) but one at 512 does not, and a 32-bit field at 510 would need 513. A failed read converts
// to false rather than giving a value.
TEST(FieldReaders, FieldsLeavingTheBufferFail) {
    FrameBuffer fb;
    EXPECT_FALSE(ReadU8(fb, 0));
    EXPECT_FALSE(ReadU8(fb, 513));
    EXPECT_TRUE(ReadU16(fb, 511));
    EXPECT_FALSE(ReadU16(fb, 512));
    EXPECT_FALSE(ReadU32(fb, 510));
    // Storing past the end is dropped, not a crash.
    fb.Store(600, 1);
    fb.Store(-1, 1);
}

// A start after the end, or a start of -1, is reported through the callback and returns -1. With
// end 0 the read runs from index 1 to the end of the sequence, lowest byte first: 1 + 512 + 196608
// + 67108864 = 67305985.
TEST(ReadLittleEndian, BadRangeShowsTheMessageAndReturnsMinusOne) {
    const std::uint8_t seq[] = {0, 1, 2, 3, 4};
    std::string shown;
    EXPECT_EQ(ReadLittleEndian(seq, 4, 3, 2, true, [&](const std::string& t) { shown = t; }), -1);
    EXPECT_EQ(shown, "Start record can not be greater then End record...!");
    shown.clear();
    // For the negative start, only that some message was shown is checked, not its wording.
    EXPECT_EQ(ReadLittleEndian(seq, 4, -1, 2, true, [&](const std::string& t) { shown = t; }), -1);
    EXPECT_FALSE(shown.empty());
    // End 0 reads to the end of the sequence.
    EXPECT_EQ(ReadLittleEndian(seq, 4, 1, 0, true), 1 + 2 * 256 + 3 * 65536 + 4 * 16777216.0);
    // An index outside the sequence gives 0 silently.
    EXPECT_EQ(ReadLittleEndian(seq, 4, 1, 9, true), 0);
}

// HexByte always writes two upper-case digits. ParseHexByte takes an optional "0x" or "&H" prefix
// and reads hex digits until the first that is not one, giving 0 when there is none. So "1G" gives
// 1, while "G1" and "0X" give 0.
TEST(TextHelpers, HexAndShiftAndPad) {
    EXPECT_EQ(HexByte(10), "0A");
    EXPECT_EQ(HexByte(0), "00");
    EXPECT_EQ(HexByte(255), "FF");
    struct { const char* text; int value; } hex[] = {
        {"1f", 31}, {"0x1F", 31}, {"&H1F", 31}, {"G1", 0}, {"", 0}, {"7", 7}, {"1G", 1}, {"0X", 0}};
    for (auto& c : hex) EXPECT_EQ(ParseHexByte(c.text), c.value) << c.text;
    // One bit right: 0x86 = 134 and 134 >> 1 = 67 = 0x43, so the low bit is dropped.
    EXPECT_EQ(ShiftRight(0x86, 1), 0x43);
    EXPECT_EQ(ShiftRight(0x40, 1), 0x20);
    // PadRight adds spaces up to the width and never cuts a longer text.
    EXPECT_EQ(PadRight("abc", 5), "abc  ");
    EXPECT_EQ(PadRight("abcdef", 5), "abcdef");
}

// Seconds split into whole days and then two-digit hours, minutes and seconds: 34*86400 + 17*3600
// + 20*60 gives "34d 17:20:00".
TEST(TextHelpers, Uptime) {
    EXPECT_EQ(FormatUptime(0), "0d 00:00:00");
    EXPECT_EQ(FormatUptime(86399), "0d 23:59:59");
    EXPECT_EQ(FormatUptime(34 * 86400 + 17 * 3600 + 20 * 60), "34d 17:20:00");
    EXPECT_EQ(FormatUptime(3 * 86400 + 4 * 3600 + 5 * 60 + 6), "3d 04:05:06");
}

// 2147483647 seconds, the largest 32-bit signed value, falls on 2038-01-19 03:14:07. 951782400
// lands on a leap day. Infinity and 1e300 give an empty result instead of a date.
TEST(TextHelpers, UnixToDate) {
    auto d = UnixToDate(0);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->year, 1970);
    d = UnixToDate(2147483647.0);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->year, 2038); EXPECT_EQ(d->month, 1); EXPECT_EQ(d->day, 19);
    EXPECT_EQ(d->hour, 3); EXPECT_EQ(d->minute, 14); EXPECT_EQ(d->second, 7);
    d = UnixToDate(951782400.0);  // 2000-02-29, a leap day
    ASSERT_TRUE(d);
    EXPECT_EQ(d->month, 2); EXPECT_EQ(d->day, 29);
    EXPECT_FALSE(UnixToDate(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(UnixToDate(1e300));
}

// Rounding works on the exact binary value. 1.005 is stored just below 1.005 and gives 1.00, while
// 181.125 is exact, so the tie goes away from zero to 181.13. A result that rounds to zero loses
// its sign, so -0.001 gives 0.00. The second argument is the decimal mark.
TEST(NumberTexts, FixedTwoDecimals) {
    struct { double v; std::string text; } cases[] = {
        {181.125, "181.13"},   // exact tie: away from zero
        {-181.125, "-181.13"},
        {1.005, "1.00"},       // binary value lies below the tie
        {0.0, "0.00"},
        {-0.001, "0.00"},      // never "-0.00"
        {-0.005, "-0.01"},     // -0.005 in binary lies just beyond the tie
        {-0.02384375, "-0.02"},
        {0.003416, "0.00"},
        {2500.0, "2500.00"},
        {142.60869565217391, "142.61"},
        {75.490196078431381, "75.49"},
        {4294967295.0, "4294967295.00"},
        {0.125, "0.13"},
        {2.675, "2.67"},       // 2.67499999... in binary
        // From 1e13 up the same rule: exact binary value, ties away from zero.
        {10000000000000.125, "10000000000000.13"},
        {-10000000000000.125, "-10000000000000.13"},
        {17592186044415.625, "17592186044415.63"},
        {19999999999999.99609375, "20000000000000.00"},  // a carry through every digit
        {99999999999999.984375, "99999999999999.98"},
        {1e15, "1000000000000000.00"},
        {1e22, "10000000000000000000000.00"},  // exact in binary
    };
    for (auto& c : cases) EXPECT_EQ(FormatFixed2(c.v, '.'), c.text) << c.v;
    EXPECT_EQ(FormatFixed2(-12.5, ','), "-12,50");
}

// Exact halves go to the even neighbour (0.5 to 0, 1.5 and 2.5 to 2, -2.5 to -2) and other values
// to the nearest. ZeroFill pads with leading zeros to the width but never cuts.
TEST(NumberTexts, WholeNumbersHalfToEven) {
    struct { double v; std::int64_t n; } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {2.4999, 2}, {-0.6, -1}};
    for (auto& c : cases) EXPECT_EQ(RoundHalfEven(c.v), c.n) << c.v;
    EXPECT_EQ(ZeroFill(7, 5), "00007");
    EXPECT_EQ(ZeroFill(1000, 3), "1000");
}

// ReadNumber reads the longest number at the start, after spaces or tabs, and ignores the rest.
// "12,5" stops at the comma and gives 12, and "1e" gives 1 since its exponent has no digits. No
// number gives 0, and so does an underflow like 1e-400. Only a value beyond the double range, such
// as 1e400 or 400 nines, gives an empty optional.
TEST(NumberTexts, ReadNumberRule) {
    const std::optional<double> kDoesNotConvert;
    struct { std::string text; std::optional<double> v; } cases[] = {
        {"181.5", 181.5}, {"12,5", 12}, {"87", 87}, {"", 0}, {"abc", 0}, {" -97.5x", -97.5},
        {"-", 0}, {".5", 0.5}, {"1e3", 1000}, {"1e", 1}, {"+4", 4},
        {" 5", 5}, {"\t\t7", 7}, {"1e-400", 0},
        {"1e400", kDoesNotConvert}, {"-1e400", kDoesNotConvert}, {std::string(400, '9'), kDoesNotConvert}};
    for (auto& c : cases) EXPECT_EQ(ReadNumber(c.text), c.v) << c.text;
}

// The cases show the layout: 1e-5 and 999999999999999 are written in plain digits, while 2.5e-6
// and 1e15 take an exponent with a sign and at least two digits. -0.0 is written "0". The
// read-back check requires the same double, so the text drops no digit the value needs.
TEST(NumberTexts, ShortestTextReadsBackAsTheSameNumber) {
    struct { double v; const char* text; } cases[] = {
        {-96.5, "-96.5"}, {-97, "-97"}, {-96, "-96"}, {100000, "100000"}, {0.0001, "0.0001"},
        {1e-5, "0.00001"}, {0.0, "0"}, {-0.0, "0"}, {999999999999999, "999999999999999"},
        {1e15, "1E+15"}, {12345678901234567168.0, "1.2345678901234567E+19"}, {1.5e-7, "1.5E-07"},
        {-2.5e-6, "-2.5E-06"}, {1e300, "1E+300"}, {0.1, "0.1"}, {123.456, "123.456"}};
    for (auto& c : cases) {
        EXPECT_EQ(ShortestNumberText(c.v), c.text) << c.v;
        EXPECT_EQ(ReadNumber(ShortestNumberText(c.v)), c.v) << c.text;
    }
}
