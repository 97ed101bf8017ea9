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

// The forwarding keys of confText, read by the one parser (settings/ConfText.h). SUBMIT_URL
// defaults to kDefaultSubmitUrl.
SubmitConfig ReadSubmitConfig(const QString& confText);

}  // namespace tarvik::forward
