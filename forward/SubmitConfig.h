#pragma once
// The forwarding keys of conf.ini. The window rewrites them through its one conf.ini writer
// (app/Config.h).
#include <QString>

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

}  // namespace tarvik::forward
