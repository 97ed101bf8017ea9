#pragma once
// conf.ini: the optional settings file read once at start-up.
#include <QString>

#include <optional>

namespace tarvik {

struct AppConfig {
    std::optional<QString> imagePath;  // IMAGE_PATH, as written (trimmed of spaces)
    std::optional<bool> screenshot;    // SCREENSHOT: the snapshot button is shown for "YES"
};

// Reads the settings from the file's text. Lines are KEY=VALUE; empty lines, lines starting with
// "#" and lines without "=" are ignored. Keys match without regard to case, spaces (not tabs)
// around key and value are dropped, further "=" belong to the value, and the last occurrence of a
// key wins. Any other key is ignored.
AppConfig LoadConfig(const QString& text);

// Only the first 64 KiB of conf.ini are read; a line cut there is dropped.
inline constexpr qint64 kLargestConfigFile = 64 * 1024;

// The text of a conf.ini file (UTF-8, or Latin-1 when it is not valid UTF-8); nothing when the
// file cannot be read or is not a regular file (a pipe, a device).
std::optional<QString> ReadConfigFile(const QString& path);

}  // namespace tarvik
