/*
 * Reads little-endian integers out of the 1-based frame buffer, and turns numbers, dates and
 * durations into text and back. The typed readers check the whole field against positions 1 to 512
 * and copy it into a 1-based scratch array. ReadLittleEndian then builds the value as a double,
 * which the readers cast. Two-decimal output splits by size: below 1e13 it rounds in binary with
 * an exact error term, and from 1e13 it rounds the printed decimal expansion.
 */
#include "decode/Fields.h"

#include "decode/CivilDate.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tarvik {

// The locale's own formatter wins when it is set; otherwise every field is zero-padded to a fixed
// width, the year to four digits.
std::string FormatDateTime(const NumberLocale& locale, const DateTime& dt) {
    if (locale.formatDateTime) return locale.formatDateTime(dt);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", dt.year, dt.month, dt.day, dt.hour,
                  dt.minute, dt.second);
    return buf;
}

// Sums bytes[start..end] with weights 1, 256, 65536, and so on, so bytes[start] is the lowest
// byte; when isUnsigned is false only the byte at end carries the sign. Signed example: bytes[1] =
// 0xFE and bytes[2] = 0xFF give 254 + (255 - 256) * 256 = -2. Unsigned example: 0x34 then 0x12
// give 0x1234 = 4660.
double ReadLittleEndian(const std::uint8_t* bytes, int size, int start, int end, bool isUnsigned,
                        const MessageHook& onMessage) {
    // An end of 0 or below stands for the whole sequence, up to size.
    if (end < 1) end = size;
    // A start past end, or below 0, is reported through the hook when one is given, and -1 comes
    // back.
    if (start > end || start < 0) {
        if (onMessage) onMessage(kStartEndMessage);
        return -1;
    }
    // An index outside the sequence ends the reading silently with 0.
    if (start < 1 || end > size) return 0;
    double result = bytes[start];
    double weight = 1;
    // In a one-byte field the only byte is also the top one, so 200 read signed is 200 - 256 =
    // -56.
    if (start == end) {
        if (!isUnsigned && bytes[start] > 127) result = bytes[start] - 256.0;
        return result;
    }
    for (int i = start + 1; i <= end; ++i) {
        weight *= 256;
        // Every byte below the top one counts as unsigned; the top one counts as byte - 256 only
        // when the read is signed and the byte is above 127.
        if (i < end || isUnsigned || bytes[i] <= 127)
            result += bytes[i] * weight;
        else
            result += (bytes[i] - 256.0) * weight;
    }
    return result;
}

namespace {
// Gives Width bytes from position on, or nullopt when any of them lies outside 1 to 512. seq[0]
// stays unused so the bytes sit at 1 .. Width; start 1 and end Width are always valid there, so no
// hook is passed.
template <int Width>
std::optional<double> ReadField(const FrameBuffer& fb, std::int64_t position, bool isUnsigned) {
    if (!fb.InRange(position, position + Width - 1)) return std::nullopt;
    std::uint8_t seq[Width + 1] = {};
    for (int i = 0; i < Width; ++i) seq[i + 1] = fb.pos[static_cast<std::size_t>(position + i)];
    return ReadLittleEndian(seq, Width, 1, Width, isUnsigned);
}
}  // namespace

// A single unsigned byte needs no sign handling and comes straight from the buffer, 0 to 255.
std::optional<int> ReadU8(const FrameBuffer& fb, std::int64_t position) {
    if (!fb.InRange(position, position)) return std::nullopt;
    return fb.pos[static_cast<std::size_t>(position)];
}
// Signed byte: 255 reads as -1 and 128 as -128.
std::optional<int> ReadS8(const FrameBuffer& fb, std::int64_t position) {
    auto v = ReadField<1>(fb, position, false);
    if (!v) return std::nullopt;
    return static_cast<int>(*v);
}
// Returned as int32, so the full range 0 to 65535 fits.
std::optional<std::int32_t> ReadU16(const FrameBuffer& fb, std::int64_t position) {
    auto v = ReadField<2>(fb, position, true);
    if (!v) return std::nullopt;
    return static_cast<std::int32_t>(*v);
}
// Signed: a low byte of 0x00 and a high byte of 0x80 read as -32768.
std::optional<int> ReadS16(const FrameBuffer& fb, std::int64_t position) {
    auto v = ReadField<2>(fb, position, false);
    if (!v) return std::nullopt;
    return static_cast<int>(*v);
}
std::optional<std::uint32_t> ReadU32(const FrameBuffer& fb, std::int64_t position) {
    auto v = ReadField<4>(fb, position, true);
    if (!v) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

// Shifts one bit per step, so a count of 8 or more gives 0, and a count of 0 or below leaves the
// byte as it was.
std::uint8_t ShiftRight(std::uint8_t byte, int count) {
    for (int i = 0; i < count; ++i) byte = static_cast<std::uint8_t>(byte >> 1);
    return byte;
}

// Pads with blanks up to width; a text already that long or longer comes back unchanged and is
// never cut.
std::string PadRight(std::string text, int width) {
    if (static_cast<int>(text.size()) < width) text.append(static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

// Floor division keeps the hours, minutes and seconds in their usual ranges even for a negative
// count: 90061 gives "1d 01:01:01", and -1 gives "-1d 23:59:59".
std::string FormatUptime(std::int64_t s) {
    auto floorDiv = [](std::int64_t a, std::int64_t b) {
        std::int64_t q = a / b;
        if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
        return q;
    };
    const std::int64_t days = floorDiv(s, 86400);
    const std::int64_t hours = floorDiv(s - 86400 * days, 3600);
    const std::int64_t minutes = floorDiv(s - 86400 * days - 3600 * hours, 60);
    const std::int64_t seconds = s - 86400 * days - 3600 * hours - 60 * minutes;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lldd %02lld:%02lld:%02lld", static_cast<long long>(days),
                  static_cast<long long>(hours), static_cast<long long>(minutes), static_cast<long long>(seconds));
    return buf;
}

// Splits the whole seconds since the Unix epoch into a day count and the seconds within that day,
// then lets CivilFromDays turn the days into year, month and day. Fractions are dropped by floor,
// so -0.5 falls in the last second before the epoch.
std::optional<DateTime> UnixToDate(double seconds) {
    if (!std::isfinite(seconds)) return std::nullopt;
    // Whole seconds; the date must stay within years 1 to 9999.
    const double whole = std::floor(seconds);
    if (whole < -62135596800.0 || whole > 253402300799.0) return std::nullopt;
    std::int64_t s = static_cast<std::int64_t>(whole);
    std::int64_t days = s / 86400;
    std::int64_t rem = s % 86400;
    // Integer division truncates toward zero; this moves a negative remainder into the previous
    // day, so -1 becomes day -1 at 86399 seconds, which is 23:59:59.
    if (rem < 0) { rem += 86400; --days; }
    int y = 0, m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    DateTime dt;
    dt.year = y;
    dt.month = m;
    dt.day = d;
    dt.hour = static_cast<int>(rem / 3600);
    dt.minute = static_cast<int>(rem % 3600 / 60);
    dt.second = static_cast<int>(rem % 60);
    return dt;
}

std::optional<double> ReadNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // start is taken before the sign, so the sign stays part of the number text.
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') { ++i; digits = true; }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') { ++i; digits = true; }
    }
    // A text with no digit on either side of the point, such as "", "-", "." or "abc", reads as 0
    // rather than failing.
    if (!digits) return 0.0;
    std::size_t end = i;
    // The exponent is kept only when a digit follows the e and its optional sign, so "2e" and
    // "2e+" read as 2 and "2e3" reads as 2000.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
            end = j;
        }
    }
    std::string_view number = text.substr(start, end - start);
    // std::from_chars does not accept a leading '+', so the '+' is dropped here.
    if (!number.empty() && number[0] == '+') number.remove_prefix(1);
    double value = 0;
    auto res = std::from_chars(number.data(), number.data() + number.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars says the same for both ends of the range; only overflow fails to convert.
        std::string copy(number);
        // strtod gives an infinity only on overflow; an underflowing text such as "1e-400" comes
        // back as zero or a tiny value, which is kept.
        value = std::strtod(copy.c_str(), nullptr);
        if (std::isinf(value)) return std::nullopt;
    }
    return value;
}

namespace {
// Adds one to the last digit of a decimal text, skipping the decimal point, growing at the front.
void IncrementDecimal(std::string& digits) {
    // Carries from the right: "12.99" becomes "13.00" and "99.99" becomes "100.00". The text
    // passed here carries no sign, so the inserted 1 lands in front of the digits.
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '.') continue;
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

// From 1e13 (above 2^43) a double has at most nine binary fraction digits, so twenty decimals
// hold its exact value and the third one alone decides the rounding: ties away from zero.
void AppendLargeFixed2(std::string& out, double value, char sep) {
    // Infinities arrive here because they compare above 1e13; NaN was already written by
    // AppendFixed2.
    if (!std::isfinite(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    char buf[400];
    // Four hundred bytes cover the 309 integer digits of the largest double, plus the point and
    // twenty decimals.
    std::snprintf(buf, sizeof buf, "%.20f", std::fabs(value));
    std::string text(buf);
    const std::size_t dot = text.find('.');
    // Example: 10000000000000.125 prints as ...000.12500000000000000000. Its third decimal is 5,
    // so the text is cut to .12 and carried to .13.
    const bool roundUp = text[dot + 3] >= '5';
    text.resize(dot + 3);
    if (roundUp) IncrementDecimal(text);
    // The point is searched for again because a carry through every digit inserts a 1 at the
    // front, which moves it.
    text[text.find('.')] = sep;
    if (value < 0) out.push_back('-');
    out += text;
}
}  // namespace

void AppendFixed2(std::string& out, double value, char sep) {
    // NaN has no sign or digits to round, so it is written as a word.
    if (std::isnan(value)) { out += "NaN"; return; }
    const bool negative = value < 0;
    const double a = std::fabs(value);
    std::uint64_t cents;
    // Below 1e13 the cent count stays under 1e15, inside the exact integer range of a double and
    // of uint64.
    if (a < 1e13) {
        // a * 100 exactly equals p + e; round it half away from zero with an exact comparison.
        const double p = a * 100.0;
        // fma computes a * 100 - p with a single rounding, which gives the exact error of the
        // product p.
        const double e = std::fma(a, 100.0, -p);
        const double f = std::floor(p);
        const double d = (p - f) - 0.5;
        // Adds a cent when the fraction of p plus the error reaches one half. Example: 0.125 gives
        // p = 12.5, e = 0, f = 12 and d = 0, so 13 cents and "0.13".
        cents = static_cast<std::uint64_t>(f) + ((d + e) >= 0 ? 1 : 0);
    } else {
        AppendLargeFixed2(out, value, sep);
        return;
    }
    // A negative value that rounds to zero cents, such as -0.001, prints as "0.00" with no sign.
    if (negative && cents != 0) out.push_back('-');
    char digits[32];
    auto res = std::to_chars(digits, digits + sizeof digits, cents / 100);
    out.append(digits, res.ptr);
    out.push_back(sep);
    const unsigned c = static_cast<unsigned>(cents % 100);
    out.push_back(static_cast<char>('0' + c / 10));
    out.push_back(static_cast<char>('0' + c % 10));
}

std::string FormatFixed2(double value, char sep) {
    std::string s;
    AppendFixed2(s, value, sep);
    return s;
}

std::int64_t RoundHalfEven(double value) {
    // NaN and the infinities give 0.
    if (!std::isfinite(value)) return 0;
    // Values at or beyond plus or minus 9.2e18 are clamped before the cast; 9.2e18 lies just below
    // 2^63, so every value that is cast fits in int64.
    if (value >= 9.2e18) return INT64_MAX;
    if (value <= -9.2e18) return INT64_MIN;
    const double r = std::nearbyint(value);  // default rounding mode: ties to even
    // With ties to even, 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    return static_cast<std::int64_t>(r);
}

std::string ShortestNumberText(double value) {
    // Both +0 and -0 compare equal to 0, and both print as "0".
    if (value == 0) return "0";
    char buf[64];
    // Infinities and NaN take std::to_chars' own text, such as "inf" or "-inf".
    if (!std::isfinite(value)) return std::string(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
    // "[-]d[.ddd]e[+-]xx": the shortest digits and their exponent.
    const char* end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific).ptr;
    const std::string_view text(buf, static_cast<std::size_t>(end - buf));
    const std::size_t e = text.find('e');
    std::string digits;
    // Keeps only the digits of the mantissa, dropping its sign and point: "-9.65e+01" gives "965"
    // with exponent 1.
    for (char c : text.substr(0, e))
        if (c >= '0' && c <= '9') digits.push_back(c);
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    std::string out = value < 0 ? "-" : "";
    const double magnitude = std::fabs(value);
    // Plain form examples: -96.5 has whole = 2 and gives "96" + "." + "5"; 100000 is digits "1"
    // with exponent 5, padded with five zeros; 0.0001 has exponent -4 and gives "0.", three zeros,
    // then "1".
    if (magnitude >= 1e-5 && magnitude < 1e15) {
        if (exponent < 0) return out + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0');
        return out + digits.substr(0, whole) + "." + digits.substr(whole);
    }
    // Scientific form: 1.5e-7 becomes "1.5E-07" and 1e15 becomes "1E+15"; %02d keeps at least two
    // exponent digits and allows three.
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + exp;
}

void AppendZeroFill(std::string& out, std::int64_t value, int digits) {
    char buf[24];
    // Negating in unsigned arithmetic gives the magnitude even for INT64_MIN, whose negation does
    // not fit in int64.
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude);
    const auto length = static_cast<int>(res.ptr - buf);
    if (value < 0) out += '-';
    // The minus sign counts toward digits, so -5 with 3 digits gives "-05" and 5 gives "005"; a
    // longer number is never cut.
    const int width = digits - (value < 0 ? 1 : 0);
    if (length < width) out.append(static_cast<std::size_t>(width - length), '0');
    out.append(buf, res.ptr);
}

std::string ZeroFill(std::int64_t value, int digits) {
    std::string out;
    AppendZeroFill(out, value, digits);
    return out;
}

}  // namespace tarvik
