/*
 * Names each conf.ini key once as a QLatin1String constant and lists all fourteen in kCatalogue
 * with its default and what it sets, both as text for people rather than values to parse.
 */
#pragma once
// Every key of conf.ini, named once, with its default and what it sets. Readers and writers use
// these names, never a literal of their own; a key is matched without regard to case.
#include <QLatin1String>

#include <array>

namespace tarvik::conf {

inline constexpr QLatin1String kImagePath{"IMAGE_PATH"};
inline constexpr QLatin1String kScreenshot{"SCREENSHOT"};
inline constexpr QLatin1String kKissServer{"KISS_SERVER"};
inline constexpr QLatin1String kKissSerial{"KISS_SERIAL"};
inline constexpr QLatin1String kLastSource{"LAST_SOURCE"};
inline constexpr QLatin1String kConnectAtStart{"CONNECT_AT_START"};
inline constexpr QLatin1String kStationCallsign{"STATION_CALLSIGN"};
inline constexpr QLatin1String kStationLatitude{"STATION_LATITUDE"};
inline constexpr QLatin1String kStationLongitude{"STATION_LONGITUDE"};
inline constexpr QLatin1String kNoradId{"NORAD_ID"};
inline constexpr QLatin1String kSubmitUrl{"SUBMIT_URL"};
inline constexpr QLatin1String kSubmit{"SUBMIT"};
inline constexpr QLatin1String kArchive{"ARCHIVE"};
inline constexpr QLatin1String kSatnogsToken{"SATNOGS_TOKEN"};

// One catalogue row: the key, what holds when it is missing and what it sets.
struct KeyInfo {
    QLatin1String name;
    // A description such as "the work folder" or "empty", not a value read as a setting.
    const char* byDefault;  // what holds while the key is missing
    const char* sets;
};

// The 14 must match the rows: more rows fail to compile, fewer leave trailing entries with null
// names and null texts.
inline constexpr std::array<KeyInfo, 14> kCatalogue = {{
    {kImagePath, "the work folder", "where snapshots of the window go"},
    {kScreenshot, "NO", "YES shows the snapshot button"},
    {kKissServer, "empty", "the last KISS server connected to, HOST:PORT"},
    {kKissSerial, "empty", "the last serial TNC connected to, DEVICE[:SPEED]"},
    {kLastSource, "empty", "which of KISS_SERVER and KISS_SERIAL was used last"},
    {kConnectAtStart, "NO", "YES connects to the last source at start"},
    {kStationCallsign, "empty", "this station's call sign, for forwarding and in the archive"},
    {kStationLatitude, "empty", "the station's latitude, north positive"},
    {kStationLongitude, "empty", "the station's longitude, east positive"},
    {kNoradId, "empty", "the satellite's catalogue number"},
    {kSubmitUrl, "empty", "the telemetry server frames are forwarded to"},
    {kSubmit, "NO", "YES forwards live frames as they arrive"},
    {kArchive, "archive.sqlite in the work folder", "the station archive; NO switches it off"},
    {kSatnogsToken, "empty", "the token for fetching the network's frames"},
}};

}  // namespace tarvik::conf
