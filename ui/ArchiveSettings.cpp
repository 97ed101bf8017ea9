/*
 * Works out where tarvik keeps its archive and who it speaks for, from config text and a work
 * folder. The archive path is resolved against the folder. It falls back to a default file name
 * when ARCHIVE is absent or empty, and stays unset when ARCHIVE is NO in any case. The station
 * callsign, NORAD id and token come from the submit and token readers.
 */
#include "ui/ArchiveSettings.h"

#include <QDir>
#include <QStringList>

#include "archive/Archive.h"
#include "fetch/Token.h"
#include "forward/SubmitConfig.h"

namespace tarvik {

namespace {

// ARCHIVE as written: nothing when the key is absent.
std::optional<QString> ArchiveValue(const QString& confText) {
    std::optional<QString> value;
    // Each matching line overwrites the value, so the last ARCHIVE line wins; lines whose trimmed
    // text starts with # are skipped.
    for (const QString& raw : confText.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0 || line.left(equals).trimmed().compare(QLatin1String("ARCHIVE"), Qt::CaseInsensitive) != 0)
            continue;
        value = line.mid(equals + 1).trimmed();
    }
    return value;
}

}  // namespace

ArchiveSettings ReadArchiveSettings(const QString& confText, const QString& workFolder) {
    ArchiveSettings settings;
    const std::optional<QString> archive = ArchiveValue(confText);
    // Both "absent" and "ARCHIVE =" pick the default file name.
    if (!archive || archive->isEmpty())
        settings.path = QDir(workFolder).filePath(QString::fromLatin1(kArchiveFileName));
    else if (archive->compare(QLatin1String("NO"), Qt::CaseInsensitive) != 0)
        settings.path = QDir(workFolder).filePath(QDir::fromNativeSeparators(*archive));
    const forward::SubmitConfig submit = forward::ReadSubmitConfig(confText);
    settings.station = QString::fromStdString(StationCallsign(submit.station.callsign));
    settings.noradId = QString::fromStdString(submit.station.noradId);
    // A config without a token yields an empty byte array.
    settings.token = fetch::TokenFromConfText(confText).value_or(QByteArray());
    return settings;
}

}  // namespace tarvik
