/*
 * Checks the station settings and builds the form body that submits one frame. The texts are
 * trimmed and tested in a fixed order, and the first failure becomes the problem. Receive times
 * are rewritten to one UTC form with milliseconds, frame bytes become upper-case hex, and FormBody
 * joins the form-encoded fields in a fixed order.
 */
#include "forward/Sids.h"

#include <algorithm>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tarvik::forward {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::optional<double> ReadDegrees(std::string_view text) {
    text = Trim(text);
    // from_chars takes no leading '+', so "+52.5" is read as 52.5 only because the sign is dropped
    // here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing text such as "52.5N" is refused, and so are "inf" and "nan", which from_chars
    // accepts.
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool IsHttpUrl(std::string_view url) {
    std::string lower;
    for (char c : url.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t scheme = lower.rfind("https://", 0) == 0 ? 8 : lower.rfind("http://", 0) == 0 ? 7 : 0;
    if (scheme == 0 || url.size() <= scheme || url[scheme] == '/') return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ') return false;
    return true;
}

bool IsCallsign(std::string_view call) {
    // A call sign is 1 to 32 printable ASCII characters with no spaces.
    if (call.empty() || call.size() > 32) return false;
    for (char c : call)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 127) return false;
    return true;
}

// Reads `digits` decimal digits at text[at]; -1 when one is missing.
int Digits(std::string_view text, std::size_t at, std::size_t digits) {
    // A field that runs past the end gives -1, which then fails the range checks that follow.
    if (at + digits > text.size()) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::string FormatDegrees(double degrees, char positive, char negative) {
    char buf[48];
    // The sign becomes a letter: -12.34567 with N and S gives "12.3457S".
    std::snprintf(buf, sizeof buf, "%.4f%c", std::fabs(degrees), degrees < 0 ? negative : positive);
    return buf;
}

}  // namespace

std::string CallsignProblem(const std::string& callsign) {
    // Non-ASCII is tested first so that the message names that cause rather than the general one.
    if (std::any_of(callsign.begin(), callsign.end(), [](char c) { return static_cast<unsigned char>(c) >= 128; }))
        return "the station call sign " + callsign + " has letters outside ASCII: write it with A to Z, digits and signs only";
    if (callsign.empty()) return "the station call sign is missing (letters, digits and signs, no spaces)";
    if (!IsCallsign(callsign)) return "the station call sign " + callsign + " is not a call sign: letters, digits and signs, no spaces";
    return {};
}

StationCheck CheckStation(const StationTexts& texts) {
    StationCheck check;
    StationSettings s;
    s.url = std::string(Trim(texts.url));
    s.callsign = std::string(Trim(texts.callsign));
    const auto latitude = ReadDegrees(texts.latitude);
    const auto longitude = ReadDegrees(texts.longitude);
    const std::string_view norad = Trim(texts.noradId);
    int id = 0;
    const auto idRead = std::from_chars(norad.data(), norad.data() + norad.size(), id);
    // The whole trimmed text must be digits; a '+' or an overflowing value also fails.
    const bool idOk = !norad.empty() && idRead.ec == std::errc() && idRead.ptr == norad.data() + norad.size();
    // The first failing test sets the problem, and settings are filled only when every test
    // passes.
    if (!IsHttpUrl(s.url)) {
        check.problem = "the submit URL must start with http:// or https:// and name a server";
    } else if (const std::string problem = CallsignProblem(s.callsign); !problem.empty()) {
        check.problem = problem;
    } else if (!latitude || *latitude < -90 || *latitude > 90) {
        check.problem = "the station latitude must be a number of degrees from -90 to 90";
    } else if (!longitude || *longitude < -180 || *longitude > 180) {
        check.problem = "the station longitude must be a number of degrees from -180 to 180";
    } else if (*latitude == 0 && *longitude == 0) {
        check.problem = "the station position 0, 0 is no real position: set the latitude and longitude";
    } else if (!idOk || id < 1 || id > 99999) {
        check.problem = "the NORAD catalogue number must be a whole number from 1 to 99999";
    } else {
        s.latitude = *latitude;
        s.longitude = *longitude;
        s.noradId = id;
        check.settings = std::move(s);
    }
    return check;
}

std::optional<std::string> SidsTimestamp(std::string_view rx) {
    rx = Trim(rx);
    // The layout is fixed as YYYY-MM-DD?HH:MM:SS. Text too short for any field gives -1 and is
    // refused, so the separator reads below stay within bounds.
    const int year = Digits(rx, 0, 4), month = Digits(rx, 5, 2), day = Digits(rx, 8, 2);
    const int hour = Digits(rx, 11, 2), minute = Digits(rx, 14, 2), second = Digits(rx, 17, 2);
    // Day 31 is allowed in any month, and second 60 allows for a leap second.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    if (rx[4] != '-' || rx[7] != '-' || (rx[10] != ' ' && rx[10] != 'T') || rx[13] != ':' || rx[16] != ':')
        return std::nullopt;
    std::size_t at = 19;
    int millis = 0;
    if (at < rx.size() && rx[at] == '.') {
        int scale = 100;
        // The scale goes 100, 10, 1, 0: ".5" gives 500 and ".1234" gives 123.
        for (++at; at < rx.size() && std::isdigit(static_cast<unsigned char>(rx[at])); ++at, scale /= 10)
            millis += (rx[at] - '0') * scale;  // digits past the third fall away (scale 0)
    }
    const std::string_view zone = Trim(rx.substr(at));
    // Only no zone, "UTC" or "Z" is accepted; a numeric offset is refused.
    if (zone != "UTC" && zone != "Z" && !zone.empty()) return std::nullopt;
    char buf[40];
    // A space separator becomes 'T', and a missing fraction becomes ".000".
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", year, month, day, hour, minute, second,
                  millis);
    return std::string(buf);
}

std::string FormatLatitude(double degrees) { return FormatDegrees(degrees, 'N', 'S'); }
std::string FormatLongitude(double degrees) { return FormatDegrees(degrees, 'E', 'W'); }

std::string UpperHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // High nibble first: byte 0x0A gives "0A".
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

std::string FormEncode(std::string_view value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : value) {
        const auto b = static_cast<unsigned char>(c);
        // Letters above ASCII are escaped rather than kept, so each byte of a UTF-8 character
        // turns into %XX.
        if (std::isalnum(b) && b < 128) out += c;
        else if (c == '*' || c == '-' || c == '.' || c == '_') out += c;
        else if (c == ' ') out += '+';
        else {
            out += '%';
            out += kDigits[b >> 4];
            out += kDigits[b & 15];
        }
    }
    return out;
}

std::string FormBody(const StationSettings& station, std::string_view timestamp, std::string_view frameHex) {
    // The fields always go in this order, and the locator is always the constant "longLat".
    const std::pair<const char*, std::string> fields[] = {
        {"noradID", std::to_string(station.noradId)},
        {"source", station.callsign},
        {"timestamp", std::string(timestamp)},
        {"frame", std::string(frameHex)},
        {"locator", "longLat"},
        {"longitude", FormatLongitude(station.longitude)},
        {"latitude", FormatLatitude(station.latitude)},
    };
    std::string body;
    for (const auto& [name, value] : fields) {
        // '&' separates pairs, so the body neither starts nor ends with it.
        if (!body.empty()) body += '&';
        body += name;
        body += '=';
        body += FormEncode(value);
    }
    return body;
}

}  // namespace tarvik::forward
