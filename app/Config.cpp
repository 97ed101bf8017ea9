/*
 * Turns the settings file's text into an AppConfig: each entry that ConfEntries yields is matched
 * case-insensitively against the known keys and fills its field, so absent keys stay empty.
 */
#include "app/Config.h"
#include "settings/ConfKeys.h"

namespace tarvik {

AppConfig LoadConfig(const QString& text) {
    AppConfig config;
    for (const ConfEntry& entry : ConfEntries(text)) {
        const auto is = [&entry](QLatin1String key) { return entry.key.compare(key, Qt::CaseInsensitive) == 0; };
        // A key written twice takes its last value, because each later entry overwrites the field.
        if (is(conf::kImagePath)) config.imagePath = entry.value;
        else if (is(conf::kScreenshot)) config.screenshot = ConfYes(entry.value);
        else if (is(conf::kKissServer)) config.kissServer = entry.value;
        else if (is(conf::kKissSerial)) config.kissSerial = entry.value;
        else if (is(conf::kLastSource)) config.lastSource = entry.value.toUpper();
        else if (is(conf::kConnectAtStart)) config.connectAtStart = ConfYes(entry.value);
    }
    return config;
}

}  // namespace tarvik
