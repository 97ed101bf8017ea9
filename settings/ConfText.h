#pragma once
// conf.ini as text: the one parser every reader of a setting uses, and the one rewrite of it.
// Lines are KEY=VALUE; empty lines, lines starting with "#" and lines without "=" are ignored. Keys
// match without regard to case; spaces (not tabs) around key and value are dropped; further "="
// belong to the value; the last occurrence of a key wins.
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tarvik {

struct ConfEntry {
    QString key;  // as written, without the spaces around it
    QString value;
};

// Every KEY=VALUE line of the text, in order.
std::vector<ConfEntry> ConfEntries(const QString& text);
// The value of the key's last line; nothing when no line sets it.
std::optional<QString> ConfValue(const QString& text, const QString& key);
// True for "YES" in any case.
bool ConfYes(const QString& value);

// True when a line of the text sets the fetch token (SATNOGS_TOKEN) to something, also when
// written with tabs around the key that the parser does not drop: the file then holds a password
// and is kept owner-only all the same.
bool HoldsToken(const QString& text);

using ConfigValues = std::vector<std::pair<QString, QString>>;
// The text with each key set to its value: a key's last line is replaced (its other lines dropped,
// so the file keeps one), a missing key is added at the end. Comments and other keys stay as they
// are. The line ends stay the file's own: in a file with CR LF, every line written (and a last line
// that had no line end) ends with CR LF. A line break inside a value becomes a space.
QString SetConfigValues(const QString& text, const ConfigValues& values);
QString SetConfigValue(const QString& text, const QString& key, const QString& value);

}  // namespace tarvik
