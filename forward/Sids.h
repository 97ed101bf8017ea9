#pragma once
// The telemetry forwarding protocol: the station's settings, their checks and the form body of one
// frame. Plain C++: the queue, the window and the batch decoder share it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvik::forward {

struct StationSettings {
    std::string url;       // where frames are posted
    std::string callsign;  // the station's call sign, sent as the frame's source
    double latitude = 0;   // degrees, north positive
    double longitude = 0;  // degrees, east positive
    int noradId = 0;       // the satellite's catalogue number
};

// The settings as the user typed them (command line, conf.ini, the settings dialog).
struct StationTexts {
    std::string url, callsign, latitude, longitude, noradId;
};

// The settings read from texts, or the first problem found, worded for the user.
struct StationCheck {
    std::optional<StationSettings> settings;
    std::string problem;
};
StationCheck CheckStation(const StationTexts& texts);
// Why a call sign is none (empty, spaces, letters outside ASCII); empty when it is one. The one
// rule for forwarding and for the archive.
std::string CallsignProblem(const std::string& callsign);

// "2019-01-02T03:04:05.678Z" from a receive time such as "2019-01-02 03:04:05.678 UTC"; nothing
// when the text is not a date and time of day.
std::optional<std::string> SidsTimestamp(std::string_view rxTime);

// Absolute degrees with four decimals and the hemisphere: "2.0200W", "50.7700N".
std::string FormatLatitude(double degrees);
std::string FormatLongitude(double degrees);

std::string UpperHex(std::span<const std::uint8_t> bytes);

// application/x-www-form-urlencoded body for one frame (timestamp as SidsTimestamp gives it).
std::string FormBody(const StationSettings& station, std::string_view timestamp, std::string_view frameHex);

// Form encoding of one value: letters, digits and "*-._" stay, a space becomes "+", every other
// byte becomes %XX.
std::string FormEncode(std::string_view value);

}  // namespace tarvik::forward
