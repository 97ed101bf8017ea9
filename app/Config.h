#pragma once
// conf.ini: the optional settings file read once at start-up.
#include <QString>

#include <optional>

namespace tarvik {

struct AppConfig {
    std::optional<QString> imagePath;  // IMAGE_PATH, as written (trimmed of spaces)
    std::optional<bool> screenshot;    // SCREENSHOT: the snapshot button is shown for "YES"
    std::optional<QString> kissServer; // KISS_SERVER: HOST:PORT the window connected to last
    std::optional<QString> kissSerial; // KISS_SERIAL: DEVICE[:SPEED] of the last serial TNC
};

// Reads the settings from the file's text. Lines are KEY=VALUE; empty lines, lines starting with
// "#" and lines without "=" are ignored. Keys match without regard to case, spaces (not tabs)
// around key and value are dropped, further "=" belong to the value, and the last occurrence of a
// key wins. Any other key is ignored.
AppConfig LoadConfig(const QString& text);

// Only the first 64 KiB of conf.ini are read; a line cut there is dropped.
inline constexpr qint64 kLargestConfigFile = 64 * 1024;
// The text with key set to value: the key's last line is replaced (its other lines dropped, so
// the file keeps one), or a line is added at the end. Comments and other keys stay as they are.
QString SetConfigValue(const QString& text, const QString& key, const QString& value);
// Sets key in the conf.ini at path, creating the file and its folder when missing; the file is
// replaced whole, so a failed write leaves the old one. False when it cannot be written, or when
// the file there cannot be read whole (not a regular file, over kLargestConfigFile), which is
// then left alone.
bool WriteConfigValue(const QString& path, const QString& key, const QString& value);

// The text of a conf.ini file (UTF-8, or Latin-1 when it is not valid UTF-8); nothing when the
// file cannot be read or is not a regular file (a pipe, a device).
std::optional<QString> ReadConfigFile(const QString& path);

}  // namespace tarvik
