#pragma once
// Frame building blocks of the sample-pass generator: a portable random source, UTC time texts,
// AX.25 UI frames of the satellite and of other stations, and KISS framing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace passgen {

using Bytes = std::vector<std::uint8_t>;

// splitmix64: the same sequence on every compiler and standard library, unlike the <random>
// distributions, so a seed always gives the same files.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed ^ 0x5DEECE66DULL) {}
    std::uint64_t Next();
    double Uniform();                            // [0, 1)
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    double Normal(double sigma);                 // mean 0
    int Below(int n) { return static_cast<int>(Uniform() * n); }
    bool Chance(double p) { return Uniform() < p; }

private:
    std::uint64_t state_;
};

// Seconds since 1970-01-01 of a UTC calendar date and time.
std::int64_t UnixSeconds(int year, int month, int day, int hour, int minute, int second);
// "YYYY-MM-DD HH:MM:SS" of a UNIX time.
std::string DateTimeText(std::int64_t unixSeconds);
// Writes "YYYY-MM-DD HH:MM:SS" (19 characters) into out; no allocation, for the large files.
void WriteDateTime(char* out, std::int64_t unixSeconds);

struct Address {
    std::string_view callsign;
    int ssid = 0;
};

// The 16-byte AX.25 UI header. The satellite marks its frames as responses (C bit on the source),
// which is what gives its source SSID byte 0xE1; ground stations send commands.
enum class HeaderStyle { Satellite, Station };
void AppendHeader(Bytes& frame, Address destination, Address source, HeaderStyle style);

// The satellite's telemetry fields in the units the satellite itself counts in.
struct Telemetry {
    std::uint16_t packetIndex = 0;
    std::uint16_t groundIndexAck = 0;
    std::uint16_t reboots = 0;
    std::uint32_t uptimeMs = 0;
    std::uint32_t unixTime = 0;
    double tempMcu = 0, tempFpga = 0;         // C
    double magX = 0, magY = 0, magZ = 0;      // microtesla
    double gyroX = 0, gyroY = 0, gyroZ = 0;   // degrees per second
    double cpuCurrentMa = 0;
    double tempRadio = 0;                     // C
    double deployerV = 0, deployLogicV = 0;   // V
    double tempBottom = 0, tempUpper = 0;     // C
    double vbatMv = 0, sunCurrentMa = 0, currentOutMa = 0;
    double panelMv[3] = {0, 0, 0};
    double panelMa[3] = {0, 0, 0};
    double batteryTemp = 0;                   // C
    std::uint16_t errorFlags = 0;
    std::uint8_t opsStatus = 0;
};

inline constexpr int kTelemetryPayloadSize = 56;
inline constexpr int kTelemetryFrameBytes = 81;
inline constexpr int kDownloadPacketType = 3;
inline constexpr int kPacketHeaderBytes = 14;  // marker, indices, type, size, offset, chunk count

// The satellite's telemetry frame (81 bytes).
Bytes TelemetryFrame(const Telemetry& t);
// A download packet: 14 information bytes of header, the data, then one check byte, which the
// decoder leaves out of the payload it keeps.
Bytes DownloadPacketFrame(std::uint16_t packetIndex, std::uint16_t groundIndex, std::uint32_t offset,
                          std::uint8_t chunkCount, const std::uint8_t* data, std::size_t size);
// An ASCII beacon of the satellite's beacon transmitter (source IVQZX-1).
Bytes BeaconFrame(std::string_view text);
// A UI frame of a ground station or another satellite.
Bytes StationFrame(Address destination, Address source, HeaderStyle style, std::string_view text);

// Appends FEND, command byte, the escaped data and FEND.
void AppendKiss(std::string& out, std::uint8_t command, const std::uint8_t* data, std::size_t size);
inline void AppendKiss(std::string& out, std::uint8_t command, const Bytes& data) {
    AppendKiss(out, command, data.data(), data.size());
}
inline void AppendKiss(std::string& out, std::uint8_t command, std::string_view text) {
    AppendKiss(out, command, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The text of the ground station's metadata frame: the receive time to the millisecond and the
// satellite's azimuth, elevation and illumination after "asy: ".
std::string MetadataText(std::int64_t unixSeconds, int milliseconds, double azimuth, double elevation,
                         double illumination);

void AppendHexUpper(std::string& out, const Bytes& bytes);

}  // namespace passgen
