#pragma once
// The forwarding keys of conf.ini, and rewriting conf.ini with new values while every other line,
// comment and key stays as the user wrote it.
#include <QString>

#include <utility>
#include <vector>

#include "export/SafeWrite.h"
#include "forward/Sids.h"

namespace tarvik::forward {

inline constexpr const char* kDefaultSubmitUrl = "https://db.satnogs.org/api/telemetry/";

struct SubmitConfig {
    StationTexts station;  // STATION_CALLSIGN, STATION_LATITUDE, STATION_LONGITUDE, NORAD_ID, SUBMIT_URL
    bool enabled = false;  // SUBMIT=YES
};

// The keys read by the rules of every conf.ini key: KEY=VALUE, keys in any case, spaces around
// key and value dropped, "#" starts a comment line, the last occurrence wins. SUBMIT_URL defaults
// to kDefaultSubmitUrl.
SubmitConfig ReadSubmitConfig(const QString& confText);

// confText with each key set to its value: the lines that set the key are rewritten in place,
// missing keys are added at the end. Line breaks in a value become spaces.
QString WithConfigValues(const QString& confText, const std::vector<std::pair<QString, QString>>& values);

// Rewrites the conf.ini at confPath (created when missing, folder included) through a temporary
// file, so a failure leaves the old file whole. A file that exists but cannot be read is left
// alone: writing it would lose its other lines.
WriteResult SaveSubmitConfig(const QString& confPath, const SubmitConfig& config);

}  // namespace tarvik::forward
