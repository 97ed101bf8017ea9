#include "forward/SubmitConfig.h"

#include <QStringList>

namespace tarvik::forward {

namespace {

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

}  // namespace tarvik::forward
