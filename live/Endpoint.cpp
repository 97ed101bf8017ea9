#include "live/Endpoint.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tarvik {

namespace {

// A whole decimal number from 1 to max, or nothing.
std::optional<int> ParseNumber(const std::string& text, int max) {
    if (text.empty() || text.size() > 7 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int value = std::stoi(text);
    if (value < 1 || value > max) return std::nullopt;
    return value;
}

}  // namespace

std::optional<KissEndpoint> ParseTcpEndpoint(const std::string& text) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    std::string host = text.substr(0, colon);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return std::nullopt;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return std::nullopt;  // an IPv6 address needs its brackets to tell it from the port
    }
    const auto port = ParseNumber(text.substr(colon + 1), 65535);
    if (!port) return std::nullopt;
    KissEndpoint e;
    e.kind = KissEndpoint::Kind::Tcp;
    e.host = host;
    e.port = *port;
    return e;
}

std::optional<KissEndpoint> ParseSerialEndpoint(const std::string& text) {
    if (text.empty()) return std::nullopt;
    KissEndpoint e;
    e.kind = KissEndpoint::Kind::Serial;
    e.device = text;
    const auto colon = text.rfind(':');
    if (colon != std::string::npos) {
        const std::string speed = text.substr(colon + 1);
        if (speed.empty() || !std::all_of(speed.begin(), speed.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            // Not a speed: the colon belongs to the device name (/dev/serial/by-path/...) when such a
            // device exists; otherwise it is a mistyped speed, which would be retried forever.
            std::error_code ec;
            if (std::filesystem::exists(std::filesystem::path(text), ec)) return e;
            return std::nullopt;
        }
        const auto baud = ParseNumber(speed, 4000000);
        if (!baud || colon == 0) return std::nullopt;
        e.device = text.substr(0, colon);
        e.baud = *baud;
    }
    return e;
}

std::string DescribeEndpoint(const KissEndpoint& e) {
    if (e.kind == KissEndpoint::Kind::Serial) return e.device + ":" + std::to_string(e.baud);
    const bool v6 = e.host.find(':') != std::string::npos;
    return (v6 ? "[" + e.host + "]" : e.host) + ":" + std::to_string(e.port);
}

int ReconnectDelaySeconds(int attempt) {
    if (attempt < 0) attempt = 0;
    // Modems drop what they receive while no client is connected: a long pause costs frames.
    return attempt >= 3 ? 5 : 1 << attempt;
}

}  // namespace tarvik
