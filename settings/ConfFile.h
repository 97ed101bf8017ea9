#pragma once
// conf.ini as a file: where it is, its one reader and its one writer.
#include <QString>

#include <optional>

#include "settings/ConfText.h"

namespace tarvik {

// Only the first 64 KiB of conf.ini are read; a line cut there is dropped.
inline constexpr qint64 kLargestConfigFile = 64 * 1024;

// conf.ini of the program folder when it exists, else the one of the user's config folder (which
// may not exist either).
QString ConfFileIn(const QString& programFolder, const QString& userConfigFolder);
// The user's config folder of the window program (organisation "Tarvik", application
// "tarvik-decoder"), whichever program asks: tarvik-decode has an application name of its own.
QString UserConfigFolder();
// The conf.ini of this installation, for either program: beside the programs, else in
// UserConfigFolder().
QString DefaultConfPath();

// The text of a conf.ini file (UTF-8, or Latin-1 when it is not valid UTF-8); nothing when the
// file cannot be read or is not a regular file (a pipe, a device).
std::optional<QString> ReadConfigFile(const QString& path);

// The one writer of conf.ini: sets the keys in the conf.ini at path, creating the file and its
// folder when missing; the file is replaced whole, so a failed write leaves the old one. Returns
// why it failed, or an empty text. A file there that cannot be read whole (not a regular file, over
// kLargestConfigFile, unreadable) is left alone. A file that holds the fetch token is made
// readable by its owner only before anything is written to it.
QString WriteConfigValues(const QString& path, const ConfigValues& values);
// WriteConfigValues for one key; false when it failed.
bool WriteConfigValue(const QString& path, const QString& key, const QString& value);

}  // namespace tarvik
