#pragma once
// The frame work buffer, the little-endian field readers and the text helpers.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "decode/Locale.h"

namespace tarvik {

constexpr int kFrameBufferSize = 512;

// Positions 1 to 512, never cleared: a frame overwrites only the positions it fills.
struct FrameBuffer {
    std::array<std::uint8_t, kFrameBufferSize + 1> pos{};  // pos[0] unused
    // Positions of the current frame; its meaning depends on the input mode. Not limited to
    // 16 bits: positions above 512 still count, they are just never stored.
    std::int64_t length = 0;

    void Store(std::int64_t position, std::uint8_t byte) {
        if (position >= 1 && position <= kFrameBufferSize) pos[static_cast<std::size_t>(position)] = byte;
    }
    bool InRange(std::int64_t first, std::int64_t last) const {
        return first >= 1 && last <= kFrameBufferSize && first <= last;
    }
};

// Shown by ReadLittleEndian for a bad start/end; the window turns it into a message box, the CLI
// into a line on standard error.
using MessageHook = std::function<void(const std::string& text)>;
inline constexpr const char* kStartEndMessage = "Start record can not be greater then End record...!";

// bytes is 1-based: bytes[1] .. bytes[size]; bytes[0] is ignored.
double ReadLittleEndian(const std::uint8_t* bytes, int size, int start, int end, bool isUnsigned,
                        const MessageHook& onMessage = {});

// FrameBuffer readers: nullopt when the field leaves positions 1 to 512 (the caller keeps its target).
std::optional<int> ReadU8(const FrameBuffer& fb, std::int64_t position);
std::optional<int> ReadS8(const FrameBuffer& fb, std::int64_t position);
std::optional<std::int32_t> ReadU16(const FrameBuffer& fb, std::int64_t position);
std::optional<int> ReadS16(const FrameBuffer& fb, std::int64_t position);
std::optional<std::uint32_t> ReadU32(const FrameBuffer& fb, std::int64_t position);

std::uint8_t ShiftRight(std::uint8_t byte, int count);
std::string PadRight(std::string text, int width);
std::string FormatUptime(std::int64_t seconds);
std::optional<DateTime> UnixToDate(double seconds);

// The common number rule, as decided: leading blanks and tabs are skipped, "." is the decimal
// point, an exponent is read ("1e3" is 1000), reading stops at the first character that cannot
// continue the number, and a text without a number reads as 0. A number too large for a double
// does not convert (nullopt): the caller leaves its target as it was. One too small reads as 0.
std::optional<double> ReadNumber(std::string_view text);

// "0.00": the exact binary value rounded to two decimals, exact ties away from zero, never
// "-0.00", the locale's decimal separator, no grouping.
std::string FormatFixed2(double value, char decimalSeparator);
void AppendFixed2(std::string& out, double value, char decimalSeparator);
// Conversion to a whole number, halves to the even neighbour.
std::int64_t RoundHalfEven(double value);
// The program's own number text: the shortest digits that read back as the same double, "." as
// decimal point, written plainly for 1e-5 <= |x| < 1e15 ("100000", "0.0001", "-96.5"), otherwise
// as d.ddd, "E", a sign and at least two exponent digits ("1E+15", "1.5E-07"); zero is "0".
std::string ShortestNumberText(double value);
// Zero-filled to at least `digits` digits ("000", "00000"), growing when longer.
std::string ZeroFill(std::int64_t value, int digits);
// The same appended to out, for texts built in one buffer without a string per number.
void AppendZeroFill(std::string& out, std::int64_t value, int digits);

}  // namespace tarvik
