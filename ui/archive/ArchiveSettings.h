#pragma once
// The conf.ini keys of the station archive and of fetching the network's frames into it.
#include <QByteArray>
#include <QString>

#include "ui/ConfigWriter.h"

namespace tarvik {

struct ArchiveSettings {
    // ARCHIVE=PATH names the file, ARCHIVE=NO switches the archive off; archive.sqlite in the
    // work folder otherwise. Empty path: no archive.
    QString path;
    QString station;   // STATION_CALLSIGN as a call sign ("KB9JHU" of "KB9JHU-EM69uf")
    QString noradId;   // NORAD_ID, offered by the fetch dialog
    QByteArray token;  // SATNOGS_TOKEN; the fetch dialog asks for one when empty
    ConfigWriter writeConfig;  // remembers the token in conf.ini (owner-only from then on)
};

inline constexpr const char* kArchiveFileName = "archive.sqlite";

// The settings of confText, read by the one parser (settings/ConfText.h).
ArchiveSettings ReadArchiveSettings(const QString& confText, const QString& workFolder);

}  // namespace tarvik
