#include "forward/SubmitConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace tarvik::forward {

namespace {

// conf.ini is read up to this size; a larger one is never rewritten.
constexpr qint64 kLargestConfText = 64 * 1024;

QString TrimSpaces(const QString& text) {
    qsizetype first = 0, last = text.size();
    while (first < last && text[first] == QLatin1Char(' ')) ++first;
    while (last > first && text[last - 1] == QLatin1Char(' ')) --last;
    return text.mid(first, last - first);
}

// The key a line sets, or an empty text for comments and lines without "=".
QString KeyOf(QString line) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) return {};
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : TrimSpaces(line.left(equals)).toUpper();
}

QString ValueOf(QString line) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return TrimSpaces(line.mid(line.indexOf(QLatin1Char('=')) + 1));
}

std::filesystem::path FsPath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

WriteResult Failure(const QString& path, const QString& reason) {
    WriteResult r;
    r.path = FsPath(path);
    r.reason = reason.toStdString();
    return r;
}

}  // namespace

SubmitConfig ReadSubmitConfig(const QString& confText) {
    SubmitConfig config;
    config.station.url = kDefaultSubmitUrl;
    for (const QString& line : confText.split(QLatin1Char('\n'))) {
        const QString key = KeyOf(line);
        const std::string value = ValueOf(line).toStdString();
        if (key == QLatin1String("STATION_CALLSIGN")) config.station.callsign = value;
        else if (key == QLatin1String("STATION_LATITUDE")) config.station.latitude = value;
        else if (key == QLatin1String("STATION_LONGITUDE")) config.station.longitude = value;
        else if (key == QLatin1String("NORAD_ID")) config.station.noradId = value;
        else if (key == QLatin1String("SUBMIT_URL")) config.station.url = value;
        else if (key == QLatin1String("SUBMIT")) config.enabled = ValueOf(line).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
    }
    return config;
}

QString WithConfigValues(const QString& confText, const std::vector<std::pair<QString, QString>>& values) {
    const QString lineEnd = confText.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lines = confText.split(QLatin1Char('\n'));
    const bool endsWithBreak = confText.isEmpty() || confText.endsWith(QLatin1Char('\n'));
    if (endsWithBreak) lines.removeLast();  // the empty text after the last line end
    for (const auto& [key, rawValue] : values) {
        QString value = rawValue;
        value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString setting = key + QLatin1Char('=') + value;
        bool found = false;
        for (QString& line : lines) {
            if (KeyOf(line) != key.toUpper()) continue;
            const bool carriageReturn = line.endsWith(QLatin1Char('\r'));
            line = setting + (carriageReturn ? QStringLiteral("\r") : QString());
            found = true;
        }
        if (!found) lines.push_back(setting + (lineEnd.size() == 2 ? QStringLiteral("\r") : QString()));
    }
    QString text;
    for (const QString& line : lines) text += line + QLatin1Char('\n');
    return text;
}

WriteResult SaveSubmitConfig(const QString& confPath, const SubmitConfig& config) {
    QString text;
    QFile file(confPath);
    if (file.exists()) {
        // The rewrite keeps every other line: a file that cannot be read whole is left alone.
        const QFileInfo info(confPath);
        if (!info.isFile()) return Failure(confPath, QStringLiteral("not a regular file"));
        if (info.size() > kLargestConfText)
            return Failure(confPath, QStringLiteral("larger than 64 KiB, more than settings ever take"));
        if (!file.open(QIODevice::ReadOnly)) return Failure(confPath, file.errorString());
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) return Failure(confPath, file.errorString());
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8(bytes);
        if (utf8.hasError()) text = QString::fromLatin1(bytes);
    }
    QDir().mkpath(QFileInfo(confPath).absolutePath());
    const StationTexts& s = config.station;
    text = WithConfigValues(text, {{QStringLiteral("STATION_CALLSIGN"), QString::fromStdString(s.callsign)},
                                   {QStringLiteral("STATION_LATITUDE"), QString::fromStdString(s.latitude)},
                                   {QStringLiteral("STATION_LONGITUDE"), QString::fromStdString(s.longitude)},
                                   {QStringLiteral("NORAD_ID"), QString::fromStdString(s.noradId)},
                                   {QStringLiteral("SUBMIT_URL"), QString::fromStdString(s.url)},
                                   {QStringLiteral("SUBMIT"), config.enabled ? QStringLiteral("YES") : QStringLiteral("NO")}});
    const QByteArray bytes = text.toUtf8();
    return WriteFileSafely(FsPath(confPath), [&](std::ostream& out) { out.write(bytes.constData(), bytes.size()); });
}

}  // namespace tarvik::forward
