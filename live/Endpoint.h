#pragma once
// Where a live KISS stream comes from, as the user writes it.
#include <optional>
#include <string>

namespace tarvik {

struct KissEndpoint {
    enum class Kind { Tcp, Serial };
    Kind kind = Kind::Tcp;
    std::string host;      // TCP: a name or an address; IPv6 without brackets
    int port = 0;
    std::string device;    // serial: /dev/ttyUSB0, COM3, a pseudo-terminal
    int baud = 9600;
};

inline constexpr const char* kDefaultKissServer = "127.0.0.1:8001";
inline constexpr int kDefaultSerialSpeed = 9600;

// "HOST:PORT", "[v6 address]:PORT"; nothing when the text is not one.
std::optional<KissEndpoint> ParseTcpEndpoint(const std::string& text);
// "DEVICE" or "DEVICE:SPEED". A Windows "COM3" has no colon; a speed is only digits after the last one.
// Other text after the last colon is part of the device name only when that device exists.
std::optional<KissEndpoint> ParseSerialEndpoint(const std::string& text);
// How the endpoint is written back: what the parsers read and what messages name.
std::string DescribeEndpoint(const KissEndpoint& endpoint);

// The name a live run's frames are archived under: "tcp:HOST:PORT" or "serial:DEVICE:SPEED".
inline std::string ArchiveSourceName(const KissEndpoint& endpoint) {
    return (endpoint.kind == KissEndpoint::Kind::Tcp ? "tcp:" : "serial:") + DescribeEndpoint(endpoint);
}

// Seconds to wait before reconnect attempt n (0 for the first retry): 1, 2, 4, then 5 for good.
int ReconnectDelaySeconds(int attempt);

}  // namespace tarvik
