#pragma once
// conf.ini: the optional settings file read once at start-up.
#include <QString>

#include <optional>

#include "settings/ConfFile.h"
#include "ui/ConfigWriter.h"

namespace tarvik {

struct AppConfig {
    std::optional<QString> imagePath;  // IMAGE_PATH, as written (trimmed of spaces)
    std::optional<bool> screenshot;    // SCREENSHOT: the snapshot button is shown for "YES"
    std::optional<QString> kissServer; // KISS_SERVER: HOST:PORT the window connected to last
    std::optional<QString> kissSerial; // KISS_SERIAL: DEVICE[:SPEED] of the last serial TNC
    std::optional<QString> lastSource; // LAST_SOURCE: KISS_SERVER or KISS_SERIAL, whichever was used last
    bool connectAtStart = false;       // CONNECT_AT_START=YES: connect to the last source at start
};

// The window's settings in the file's text, read by the rules of settings/ConfText.h; any other key
// is ignored.
AppConfig LoadConfig(const QString& text);

}  // namespace tarvik
