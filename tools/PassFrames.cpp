/*
 * Builds the bytes of the sample pass: a splitmix64 random source, UTC calendar conversion and
 * fixed-width time text, AX.25 UI frames for telemetry, picture download packets, beacons and
 * other stations, KISS framing with byte escaping, the metadata text that goes with each received
 * frame, and hex output. Every frame builder starts with AppendHeader and then appends fields
 * little-endian, rounding and clamping doubles to their field's range first. Callers wrap each
 * finished frame with AppendKiss. Only Rng keeps state, so the order of its calls decides every
 * later value for a seed.
 */
#include "PassFrames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace passgen {

std::uint64_t Rng::Next() {
    // The splitmix64 step: advance the state by a fixed odd increment, then mix that value with
    // the two xor-shift-multiply rounds below; the state itself is never mixed.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits and scales them by 2^-53, so each result is an exact double k/2^53 in [0,
// 1) and 1.0 cannot occur.
double Rng::Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

double Rng::Normal(double sigma) {
    // Box-Muller; one value per call keeps the sequence simple to reason about.
    double u1 = Uniform();
    const double u2 = Uniform();
    // Uniform can return 0, and log(0) is minus infinity; with the floor the largest magnitude is
    // about 37.2 sigma (sqrt(-2 ln 1e-300)).
    if (u1 < 1e-300) u1 = 1e-300;
    return sigma * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.14159265358979323846 * u2);
}

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t DaysFromCivil(int y, int m, int d) {
    // The year is counted from March so that a leap day falls at the end; the era is a 400-year
    // cycle of 146097 days. Trace for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe
    // 135080, and 4*146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil, with the same March-based year and 400-year eras; it floors for
// negative day counts, so day -1 gives 1969-12-31.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// Writes exactly two ASCII digits, so v must be 0 to 99.
void Put2(char* p, int v) {
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
}

// An AX.25 address field: the callsign is padded with spaces or cut to six characters, each
// shifted left one bit, then the SSID in bits 1 to 4 combined with the caller's flag bits.
void AppendAddress(Bytes& frame, Address a, std::uint8_t ssidBits) {
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = i < a.callsign.size() ? a.callsign[i] : ' ';
        frame.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) << 1));
    }
    frame.push_back(static_cast<std::uint8_t>(ssidBits | ((a.ssid & 0x0F) << 1)));
}

// Little-endian: low byte first. PutU32 likewise writes its low half first.
void PutU16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void PutU32(Bytes& b, std::uint32_t v) {
    PutU16(b, v & 0xFFFF);
    PutU16(b, v >> 16);
}

// Rounds half away from zero, then limits to [lo, hi], so the narrowing casts below never see an
// out-of-range value; PutS8(200) writes 127 and PutU8(-3) writes 0.
long Clamp(double v, long lo, long hi) {
    const long r = std::lround(v);
    return std::min(hi, std::max(lo, r));
}

void PutS8(Bytes& b, double v) { b.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(Clamp(v, -128, 127)))); }
void PutU8(Bytes& b, double v) { b.push_back(static_cast<std::uint8_t>(Clamp(v, 0, 255))); }
void PutS16(Bytes& b, double v) { PutU16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(Clamp(v, -32768, 32767)))); }
void PutU16d(Bytes& b, double v) { PutU16(b, static_cast<std::uint32_t>(Clamp(v, 0, 65535))); }

constexpr Address kSatellite{"IVQZX", 0};
constexpr Address kBeaconSource{"IVQZX", 1};
constexpr Address kBroadcast{"CQ", 0};

}  // namespace

std::int64_t UnixSeconds(int year, int month, int day, int hour, int minute, int second) {
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

void WriteDateTime(char* out, std::int64_t unixSeconds) {
    // Division truncates toward zero, so a negative remainder is moved into the previous day: -1
    // gives day -1 and 86399 seconds, 23:59:59.
    std::int64_t days = unixSeconds / 86400;
    std::int64_t rest = unixSeconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int y, m, d;
    CivilFromDays(days, y, m, d);
    const int hh = static_cast<int>(rest / 3600), mm = static_cast<int>(rest / 60 % 60), ss = static_cast<int>(rest % 60);
    // Writes 19 characters and no terminator; callers size and end the buffer. The year is printed
    // as two two-digit halves, so it needs to be 0 to 9999.
    Put2(out, y / 100);
    Put2(out + 2, y % 100);
    out[4] = '-';
    Put2(out + 5, m);
    out[7] = '-';
    Put2(out + 8, d);
    out[10] = ' ';
    Put2(out + 11, hh);
    out[13] = ':';
    Put2(out + 14, mm);
    out[16] = ':';
    Put2(out + 17, ss);
}

std::string DateTimeText(std::int64_t unixSeconds) {
    std::string s(19, ' ');
    WriteDateTime(s.data(), unixSeconds);
    return s;
}

void AppendHeader(Bytes& frame, Address destination, Address source, HeaderStyle style) {
    // The low bit of the second SSID byte ends the address list in both styles; the top bit of
    // each SSID byte carries the command/response marking described in the header.
    if (style == HeaderStyle::Satellite) {
        AppendAddress(frame, destination, 0x60);
        AppendAddress(frame, source, 0xE1);
    } else {
        AppendAddress(frame, destination, 0xE0);
        AppendAddress(frame, source, 0x61);
    }
    frame.push_back(0x03);  // UI
    frame.push_back(0xF0);  // no layer 3
}

// Byte count: 16 of header, 3 of marker, 6 of indices, type and size, then 56 of payload, 81 in
// all. Adding or resizing a field here must keep the payload at kTelemetryPayloadSize or the size
// byte lies.
Bytes TelemetryFrame(const Telemetry& t) {
    Bytes b;
    b.reserve(kTelemetryFrameBytes);
    AppendHeader(b, kBroadcast, kSatellite, HeaderStyle::Satellite);
    b.push_back('T');
    b.push_back('V');
    b.push_back('7');
    PutU16(b, t.packetIndex);
    PutU16(b, t.groundIndexAck);
    b.push_back(1);  // housekeeping telemetry
    b.push_back(kTelemetryPayloadSize);
    PutU16(b, t.reboots);
    PutU32(b, t.uptimeMs);
    PutU32(b, t.unixTime);
    PutS8(b, t.tempMcu);
    PutS8(b, t.tempFpga);
    // Sensor counts as the satellite's converters deliver them.
    PutS16(b, t.magX * 2.3);
    PutS16(b, t.magY * 2.3);
    PutS16(b, t.magZ * 2.3);
    PutS16(b, t.gyroX * 100 + 272.5 * 0.00875);
    PutS16(b, t.gyroY * 100 + 34.89 * 0.00875);
    PutS16(b, t.gyroZ * 100 - 39.04 * 0.00875);
    PutU16d(b, t.cpuCurrentMa * 16380 / 2500);
    PutS8(b, t.tempRadio);
    // Physical values become converter counts; for example deployerV 7.9 gives 7.9*255/14 = 143.9,
    // written as 144, and tempBottom 13 gives 63/100*255/2.5 = 64.26, written as 64.
    PutU8(b, t.deployerV * 255 / (2.5 * 5.6));
    PutU8(b, t.deployLogicV * 255 / (2.5 * 2.4));
    PutU8(b, (t.tempBottom + 50) / 100 * 255 / 2.5);
    PutU8(b, (t.tempUpper + 50) / 100 * 255 / 2.5);
    b.push_back(0);  // reserved
    PutU16d(b, t.vbatMv);
    PutU16d(b, t.sunCurrentMa);
    PutU16d(b, t.currentOutMa);
    for (double v : t.panelMv) PutU16d(b, v);
    for (double v : t.panelMa) PutU16d(b, v);
    PutS16(b, t.batteryTemp);
    b.push_back(0);  // reserved
    PutU16(b, t.errorFlags);
    b.push_back(t.opsStatus);
    return b;
}

Bytes DownloadPacketFrame(std::uint16_t packetIndex, std::uint16_t groundIndex, std::uint32_t offset,
                          std::uint8_t chunkCount, const std::uint8_t* data, std::size_t size) {
    Bytes b;
    // Reserve: 16 header bytes, 14 packet-header bytes, the data and one check byte.
    b.reserve(16 + kPacketHeaderBytes + size + 1);
    AppendHeader(b, kBroadcast, kSatellite, HeaderStyle::Satellite);
    b.push_back('T');
    b.push_back('V');
    b.push_back('7');
    PutU16(b, packetIndex);
    PutU16(b, groundIndex);
    b.push_back(kDownloadPacketType);
    // The size field is one byte, so a chunk must stay at 255 bytes or fewer.
    b.push_back(static_cast<std::uint8_t>(size));
    PutU32(b, offset);
    b.push_back(chunkCount);
    // The check byte is the XOR of the data bytes only, not of the header or the indices.
    std::uint8_t check = 0;
    for (std::size_t i = 0; i < size; ++i) {
        b.push_back(data[i]);
        check ^= data[i];
    }
    b.push_back(check);
    return b;
}

Bytes BeaconFrame(std::string_view text) {
    Bytes b;
    AppendHeader(b, kBroadcast, kBeaconSource, HeaderStyle::Satellite);
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

Bytes StationFrame(Address destination, Address source, HeaderStyle style, std::string_view text) {
    Bytes b;
    AppendHeader(b, destination, source, style);
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

void AppendKiss(std::string& out, std::uint8_t command, const std::uint8_t* data, std::size_t size) {
    // KISS escaping: FEND (0xC0) becomes FESC TFEND and FESC (0xDB) becomes FESC TFESC. The
    // command byte goes through the same escaping, so {0xC0} with command 0 becomes C0 00 DB DC
    // C0.
    auto put = [&out](std::uint8_t c) {
        if (c == 0xC0) {
            out.push_back(static_cast<char>(0xDB));
            out.push_back(static_cast<char>(0xDC));
        } else if (c == 0xDB) {
            out.push_back(static_cast<char>(0xDB));
            out.push_back(static_cast<char>(0xDD));
        } else {
            out.push_back(static_cast<char>(c));
        }
    };
    out.push_back(static_cast<char>(0xC0));
    put(command);
    for (std::size_t i = 0; i < size; ++i) put(data[i]);
    out.push_back(static_cast<char>(0xC0));
}

std::string MetadataText(std::int64_t unixSeconds, int milliseconds, double azimuth, double elevation,
                         double illumination) {
    char when[20];
    WriteDateTime(when, unixSeconds);
    // WriteDateTime leaves no terminator, and %s needs one.
    when[19] = '\0';
    char text[160];
    // The text is cut to 159 characters if it is longer; with the values this code passes it is
    // much shorter.
    std::snprintf(text, sizeof text, "rx 435.525 MHz 9k6 GMSK; asy: %s.%03d UTC;%.1f;%.2f;%.0f", when,
                  milliseconds, azimuth, elevation, illumination);
    return text;
}

void AppendHexUpper(std::string& out, const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::uint8_t b : bytes) {
        // High nibble first, uppercase, no separators: 0x0A becomes "0A".
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
}

}  // namespace passgen
