#include "app/Config.h"

namespace tarvik {

AppConfig LoadConfig(const QString& text) {
    AppConfig config;
    for (const ConfEntry& entry : ConfEntries(text)) {
        const auto is = [&entry](const char* key) { return entry.key.compare(QLatin1String(key), Qt::CaseInsensitive) == 0; };
        if (is("IMAGE_PATH")) config.imagePath = entry.value;
        else if (is("SCREENSHOT")) config.screenshot = ConfYes(entry.value);
        else if (is("KISS_SERVER")) config.kissServer = entry.value;
        else if (is("KISS_SERIAL")) config.kissSerial = entry.value;
        else if (is("LAST_SOURCE")) config.lastSource = entry.value.toUpper();
        else if (is("CONNECT_AT_START")) config.connectAtStart = ConfYes(entry.value);
    }
    return config;
}

}  // namespace tarvik
