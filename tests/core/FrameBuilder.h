#pragma once
// Small builders for the byte fixtures of the decoder tests.
#include <cstdint>
#include <string>
#include <vector>

namespace tarvik::test {

using Bytes = std::vector<std::uint8_t>;

inline void AppendAddress(Bytes& out, const std::string& call, int ssid, bool last) {
    for (int i = 0; i < 6; ++i) {
        const char c = i < static_cast<int>(call.size()) ? call[static_cast<std::size_t>(i)] : ' ';
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) << 1));
    }
    // The source byte carries the command/response bit as the satellite sends it (E1 for SSID 0).
    out.push_back(static_cast<std::uint8_t>((last ? 0xE1 : 0x60) | (ssid << 1)));
}

// AX.25 UI frame: destination, source, control 03, PID F0, then the information field.
inline Bytes Ax25(const std::string& source, int sourceSsid, const Bytes& info, const std::string& dest = "CQ") {
    Bytes f;
    AppendAddress(f, dest, 0, false);
    AppendAddress(f, source, sourceSsid, true);
    f.push_back(0x03);
    f.push_back(0xF0);
    f.insert(f.end(), info.begin(), info.end());
    return f;
}

// A telemetry information field of 65 bytes (81 frame bytes); fields are set by information byte.
inline Bytes TelemetryInfo(int packetIndex = 1, int groundIndex = 2, int packetType = 1) {
    Bytes info(65, 0);
    info[0] = 'T'; info[1] = 'V'; info[2] = '7';
    info[3] = static_cast<std::uint8_t>(packetIndex & 0xFF);
    info[4] = static_cast<std::uint8_t>(packetIndex >> 8);
    info[5] = static_cast<std::uint8_t>(groundIndex & 0xFF);
    info[6] = static_cast<std::uint8_t>(groundIndex >> 8);
    info[7] = static_cast<std::uint8_t>(packetType);
    info[8] = 56;
    return info;
}

inline Bytes PacketInfo(int packetIndex, int groundIndex, const Bytes& payload, int payloadSize = -1) {
    Bytes info(14, 0);
    info[0] = 'T'; info[1] = 'V'; info[2] = '7';
    info[3] = static_cast<std::uint8_t>(packetIndex & 0xFF);
    info[4] = static_cast<std::uint8_t>(packetIndex >> 8);
    info[5] = static_cast<std::uint8_t>(groundIndex & 0xFF);
    info[6] = static_cast<std::uint8_t>(groundIndex >> 8);
    info[7] = 3;
    info[8] = static_cast<std::uint8_t>(payloadSize < 0 ? payload.size() : static_cast<std::size_t>(payloadSize));
    info.insert(info.end(), payload.begin(), payload.end());
    return info;
}

inline Bytes TextBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One KISS frame with its own opening and closing FEND, escapes applied.
inline Bytes Kiss(const Bytes& frame, std::uint8_t command = 0) {
    Bytes out{0xC0};
    auto put = [&](std::uint8_t b) {
        if (b == 0xC0) { out.push_back(0xDB); out.push_back(0xDC); }
        else if (b == 0xDB) { out.push_back(0xDB); out.push_back(0xDD); }
        else out.push_back(b);
    };
    put(command);
    for (auto b : frame) put(b);
    out.push_back(0xC0);
    return out;
}

inline Bytes Metadata(const std::string& text) { return Kiss(TextBytes(text), 9); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline std::string Hex(const Bytes& bytes) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (auto b : bytes) { s += d[b >> 4]; s += d[b & 15]; }
    return s;
}

}  // namespace tarvik::test
