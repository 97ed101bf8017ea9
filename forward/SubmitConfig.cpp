/*
 * Reads the forwarding keys out of conf.ini text into the station's texts and the forwarding
 * switch, through the shared conf parser; values stay as typed and are not checked here.
 */
#include "forward/SubmitConfig.h"

#include "settings/ConfKeys.h"
#include "settings/ConfText.h"

namespace tarvik::forward {

SubmitConfig ReadSubmitConfig(const QString& confText) {
    SubmitConfig config;
    // Set before the loop so that a SUBMIT_URL entry replaces the default, and it stays when there
    // is none.
    config.station.url = kDefaultSubmitUrl;
    for (const ConfEntry& entry : ConfEntries(confText)) {
        // Keys are compared upper-cased; when a key repeats, its last entry wins.
        const QString key = entry.key.toUpper();
        const std::string value = entry.value.toStdString();
        if (key == conf::kStationCallsign) config.station.callsign = value;
        else if (key == conf::kStationLatitude) config.station.latitude = value;
        else if (key == conf::kStationLongitude) config.station.longitude = value;
        else if (key == conf::kNoradId) config.station.noradId = value;
        else if (key == conf::kSubmitUrl) config.station.url = value;
        else if (key == conf::kSubmit) config.enabled = ConfYes(entry.value);
    }
    return config;
}

}  // namespace tarvik::forward
