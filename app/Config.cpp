#include "app/Config.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace tarvik {

namespace {
// Only spaces: a tab belongs to the key or value, so "IMAGE_PATH<tab>=" matches no key.
QString TrimSpaces(const QString& text) {
    qsizetype first = 0, last = text.size();
    while (first < last && text[first] == QLatin1Char(' ')) ++first;
    while (last > first && text[last - 1] == QLatin1Char(' ')) --last;
    return text.mid(first, last - first);
}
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
    }
    return config;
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
