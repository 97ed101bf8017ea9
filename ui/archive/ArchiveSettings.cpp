/*
 * Turns conf.ini's text into the archive's settings: where its file is, and the station's call
 * sign, NORAD id and network token, each taken from the one conf parser.
 */
#include "ui/archive/ArchiveSettings.h"

#include <QDir>

#include "settings/ConfKeys.h"
#include "archive/Archive.h"
#include "fetch/Token.h"
#include "forward/SubmitConfig.h"
#include "settings/ConfText.h"

namespace tarvik {

ArchiveSettings ReadArchiveSettings(const QString& confText, const QString& workFolder) {
    ArchiveSettings settings;
    const std::optional<QString> archive = ConfValue(confText, QString(conf::kArchive));
    // A missing or empty ARCHIVE value gives archive.sqlite in the work folder, and NO in any case
    // leaves the path empty. Any other value is resolved against the work folder, so
    // "data/a.sqlite" becomes workFolder/data/a.sqlite while an absolute path stays as written.
    if (!archive || archive->isEmpty())
        settings.path = QDir(workFolder).filePath(QString::fromLatin1(kArchiveFileName));
    else if (archive->compare(QLatin1String("NO"), Qt::CaseInsensitive) != 0)
        settings.path = QDir(workFolder).filePath(QDir::fromNativeSeparators(*archive));
    const forward::SubmitConfig submit = forward::ReadSubmitConfig(confText);
    settings.station = QString::fromStdString(StationCallsign(submit.station.callsign));
    settings.noradId = QString::fromStdString(submit.station.noradId);
    settings.token = fetch::TokenFromConfText(confText).value_or(QByteArray());
    return settings;
}

}  // namespace tarvik
