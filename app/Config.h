#pragma once
// conf.ini: the optional settings file read once at start-up.
#include <QString>

#include <optional>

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

// Reads the settings from the file's text. Lines are KEY=VALUE; empty lines, lines starting with
// "#" and lines without "=" are ignored. Keys match without regard to case, spaces (not tabs)
// around key and value are dropped, further "=" belong to the value, and the last occurrence of a
// key wins. Any other key is ignored.
AppConfig LoadConfig(const QString& text);

// Only the first 64 KiB of conf.ini are read; a line cut there is dropped.
inline constexpr qint64 kLargestConfigFile = 64 * 1024;
// The text with each key set to its value: a key's last line is replaced (its other lines dropped,
// so the file keeps one), a missing key is added at the end. Comments and other keys stay as they
// are. The line ends stay the file's own: in a file with CR LF, every line written (and a last line
// that had no line end) ends with CR LF. A line break inside a value becomes a space.
QString SetConfigValues(const QString& text, const ConfigValues& values);
QString SetConfigValue(const QString& text, const QString& key, const QString& value);
// The one writer of conf.ini: sets the keys in the conf.ini at path, creating the file and its
// folder when missing; the file is replaced whole, so a failed write leaves the old one. Returns
// why it failed, or an empty text. A file there that cannot be read whole (not a regular file, over
// kLargestConfigFile, unreadable) is left alone.
QString WriteConfigValues(const QString& path, const ConfigValues& values);
// WriteConfigValues for one key; false when it failed.
bool WriteConfigValue(const QString& path, const QString& key, const QString& value);

// The text of a conf.ini file (UTF-8, or Latin-1 when it is not valid UTF-8); nothing when the
// file cannot be read or is not a regular file (a pipe, a device).
std::optional<QString> ReadConfigFile(const QString& path);

}  // namespace tarvik
