/*
 * Parses conf.ini text into key/value entries and rewrites chosen keys while leaving every other
 * line as it was. EntryOf turns one line into an entry, and ConfEntries, ConfValue and HoldsToken
 * all read through it, so every reader applies the same rule for what counts as a key.
 * SetConfigValues splits the text at '\n' and lets SetLine replace, drop or append lines for each
 * key in turn. It then joins the lines again and adds a final '\n'. In a CR LF file, each kept
 * line keeps its CR, and each written line gets one through lineEnd.
 */
#include "settings/ConfText.h"
#include "settings/ConfKeys.h"

#include <QStringList>

namespace tarvik {

namespace {

// Drops only U+0020 at both ends, unlike QString::trimmed, so a tab next to a key stays part of it
// and the key no longer matches; " a b " gives "a b".
QString TrimSpaces(const QString& text) {
    qsizetype first = 0, last = text.size();
    while (first < last && text[first] == QLatin1Char(' ')) ++first;
    while (last > first && text[last - 1] == QLatin1Char(' ')) --last;
    return text.mid(first, last - first);
}

// The entry of one line (without its '\n'); nothing for comments and lines without "=".
std::optional<ConfEntry> EntryOf(QString line) {
    // Removes the CR of a CR LF line end so it does not end up in the value; only one CR is
    // removed.
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // Only a '#' in the very first column marks a comment: " #KEY=1" goes on to the '=' test and
    // yields the key "#KEY".
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) return std::nullopt;
    // The first '=' splits the line, so "A=B=C" has key "A" and value "B=C".
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) return std::nullopt;
    return ConfEntry{TrimSpaces(line.left(equals)), TrimSpaces(line.mid(equals + 1))};
}

// Sets one key in lines (each without its '\n'); lineEnd is what a written line ends with
// before its '\n'.
void SetLine(QStringList& lines, const QString& key, QString value, const QString& lineEnd) {
    // A CR or LF in the value becomes a space, so a value cannot end its line early and start a
    // line that a reader would take as another key.
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString line = key + QLatin1Char('=') + value + lineEnd;
    qsizetype last = -1;
    // Walks from the end so that the last matching line, the one readers use, is the one replaced.
    // Removing earlier matches while going backwards leaves the indices still to visit unchanged.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const std::optional<ConfEntry> entry = EntryOf(lines[i]);
        // Keys compare without regard to case, as in ConfValue; comments and lines without '='
        // never match.
        if (!entry || entry->key.compare(key, Qt::CaseInsensitive) != 0) continue;
        if (last < 0) {
            last = i;
            lines[i] = line;
        } else {
            lines.removeAt(i);
        }
    }
    // No line held the key, so the new line goes after everything else.
    if (last < 0) lines.push_back(line);
}

}  // namespace

std::vector<ConfEntry> ConfEntries(const QString& text) {
    std::vector<ConfEntry> entries;
    // EntryOf drops the CR that a CR LF file leaves on each line.
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (std::optional<ConfEntry> entry = EntryOf(line)) entries.push_back(std::move(*entry));
    return entries;
}

std::optional<QString> ConfValue(const QString& text, const QString& key) {
    std::optional<QString> value;
    for (ConfEntry& entry : ConfEntries(text))
        if (entry.key.compare(key, Qt::CaseInsensitive) == 0) value = std::move(entry.value);
    return value;
}

bool ConfYes(const QString& value) { return value.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0; }

// Trims the key with trimmed(), which also drops tabs, so "SATNOGS_TOKEN\t=x" counts here although
// ConfValue would not find it; a value of only whitespace does not count.
bool HoldsToken(const QString& text) {
    for (const ConfEntry& entry : ConfEntries(text))
        if (entry.key.trimmed().compare(conf::kSatnogsToken, Qt::CaseInsensitive) == 0 &&
            !entry.value.trimmed().isEmpty())
            return true;
    return false;
}

QString SetConfigValues(const QString& text, const ConfigValues& values) {
    // The file counts as CR LF when "\r\n" occurs anywhere in it. lineEnd is then the CR that each
    // written line carries before the '\n' added by the join; otherwise it is empty.
    const QString lineEnd = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r") : QString();
    QStringList lines = text.split(QLatin1Char('\n'));
    // Splitting text that ends in '\n' leaves an empty last element, which is removed so the join
    // adds no extra line. Empty text splits into one empty element, so no lines remain.
    if (lines.last().isEmpty()) {
        lines.removeLast();  // what follows the last line end
    } else if (!lineEnd.isEmpty() && !lines.last().endsWith(QLatin1Char('\r'))) {
        lines.last() += lineEnd;  // a last line without its line end gets the file's own
    }
    for (const auto& [key, value] : values) SetLine(lines, key, value, lineEnd);
    // Every remaining line is followed by '\n', so the result ends with a line end unless no line
    // is left.
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString SetConfigValue(const QString& text, const QString& key, const QString& value) {
    return SetConfigValues(text, {{key, value}});
}

}  // namespace tarvik
