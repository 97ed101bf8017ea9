#include "app/Config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "fetch/Token.h"

namespace tarvik {

namespace {
// Only spaces: a tab belongs to the key or value, so "IMAGE_PATH<tab>=" matches no key.
QString TrimSpaces(const QString& text) {
    qsizetype first = 0, last = text.size();
    while (first < last && text[first] == QLatin1Char(' ')) ++first;
    while (last > first && text[last - 1] == QLatin1Char(' ')) --last;
    return text.mid(first, last - first);
}

// The key of a KEY=VALUE line as LoadConfig reads it; empty for any other line.
QString LineKey(QString line) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (line.startsWith(QLatin1Char('#')) || equals < 0) return {};
    return TrimSpaces(line.left(equals));
}

// True when the text gives a fetch token: asked of the token's own reader, so that every line it
// takes for a token (a tab before "=" included) makes the file owner-only.
bool HoldsToken(const QString& text) { return fetch::TokenFromConfText(text).has_value(); }
}  // namespace

AppConfig LoadConfig(const QString& text) {
    AppConfig config;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) continue;
        const QString key = TrimSpaces(line.left(equals));
        const QString value = TrimSpaces(line.mid(equals + 1));
        if (key.compare(QLatin1String("IMAGE_PATH"), Qt::CaseInsensitive) == 0)
            config.imagePath = value;
        else if (key.compare(QLatin1String("SCREENSHOT"), Qt::CaseInsensitive) == 0)
            config.screenshot = value.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
        else if (key.compare(QLatin1String("KISS_SERVER"), Qt::CaseInsensitive) == 0)
            config.kissServer = value;
        else if (key.compare(QLatin1String("KISS_SERIAL"), Qt::CaseInsensitive) == 0)
            config.kissSerial = value;
        else if (key.compare(QLatin1String("LAST_SOURCE"), Qt::CaseInsensitive) == 0)
            config.lastSource = value.toUpper();
        else if (key.compare(QLatin1String("CONNECT_AT_START"), Qt::CaseInsensitive) == 0)
            config.connectAtStart = value.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
    }
    return config;
}

namespace {
// Sets one key in lines (each without its '\n'); lineEnd is what a written line ends with
// before its '\n'.
void SetLine(QStringList& lines, const QString& key, QString value, const QString& lineEnd) {
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString line = key + QLatin1Char('=') + value + lineEnd;
    qsizetype last = -1;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (LineKey(lines[i]).compare(key, Qt::CaseInsensitive) != 0) continue;
        if (last < 0) {
            last = i;
            lines[i] = line;
        } else {
            lines.removeAt(i);
        }
    }
    if (last < 0) lines.push_back(line);
}

QString Failure(const QString& path, const QString& reason) {
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
}
}  // namespace

QString SetConfigValues(const QString& text, const ConfigValues& values) {
    const QString lineEnd = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r") : QString();
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty()) {
        lines.removeLast();  // what follows the last line end
    } else if (!lineEnd.isEmpty() && !lines.last().endsWith(QLatin1Char('\r'))) {
        lines.last() += lineEnd;  // a last line without its line end gets the file's own
    }
    for (const auto& [key, value] : values) SetLine(lines, key, value, lineEnd);
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString SetConfigValue(const QString& text, const QString& key, const QString& value) {
    return SetConfigValues(text, {{key, value}});
}

QString WriteConfigValues(const QString& path, const ConfigValues& values) {
    QString text;
    if (const QFileInfo info(path); info.exists()) {
        // The rewrite keeps every other line, so a file that cannot be read whole is left as it is.
        if (!info.isFile()) return Failure(path, QStringLiteral("not a regular file"));
        if (info.size() > kLargestConfigFile)
            return Failure(path, QStringLiteral("larger than 64 KiB, more than settings ever take"));
        const std::optional<QString> old = ReadConfigFile(path);
        if (!old) return Failure(path, QStringLiteral("cannot be read"));
        text = *old;
    }
    const QString newText = SetConfigValues(text, values);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return Failure(path, file.errorString());
    // The fetch token is a password: owner-only before it is written, so that no other user ever
    // reads it from the new file.
    if (HoldsToken(newText) &&
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return Failure(path, QStringLiteral("cannot make it readable by its owner only"));
    }
    file.write(newText.toUtf8());
    if (!file.commit()) return Failure(path, file.errorString());
    return {};
}

bool WriteConfigValue(const QString& path, const QString& key, const QString& value) {
    return WriteConfigValues(path, {{key, value}}).isEmpty();
}

std::optional<QString> ReadConfigFile(const QString& path) {
    // A pipe would hang the start and a device never end: only a regular file is read.
    if (!QFileInfo(path).isFile()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.read(kLargestConfigFile + 1);
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    if (bytes.size() > kLargestConfigFile) {
        // Settings are a few lines; of a huge file only the start counts, without its cut line.
        bytes.truncate(kLargestConfigFile);
        bytes.truncate(bytes.lastIndexOf('\n') + 1);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    return text;
}

}  // namespace tarvik
