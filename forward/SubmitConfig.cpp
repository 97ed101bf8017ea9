#include "forward/SubmitConfig.h"

#include "settings/ConfText.h"

namespace tarvik::forward {

SubmitConfig ReadSubmitConfig(const QString& confText) {
    SubmitConfig config;
    config.station.url = kDefaultSubmitUrl;
    for (const ConfEntry& entry : ConfEntries(confText)) {
        const QString key = entry.key.toUpper();
        const std::string value = entry.value.toStdString();
        if (key == QLatin1String("STATION_CALLSIGN")) config.station.callsign = value;
        else if (key == QLatin1String("STATION_LATITUDE")) config.station.latitude = value;
        else if (key == QLatin1String("STATION_LONGITUDE")) config.station.longitude = value;
        else if (key == QLatin1String("NORAD_ID")) config.station.noradId = value;
        else if (key == QLatin1String("SUBMIT_URL")) config.station.url = value;
        else if (key == QLatin1String("SUBMIT")) config.enabled = ConfYes(entry.value);
    }
    return config;
}

}  // namespace tarvik::forward
