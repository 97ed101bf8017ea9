#pragma once
// What the window keeps besides its controls: the decoder's stores and the few values that the
// commands share. One instance per window, owned by Form1 and lent to its panels.
#include <QString>
#include <QStringList>

#include <functional>

#include "decode/Decoder.h"
#include "decode/Locale.h"
#include "input/FieldStrength.h"
#include "ui/ConfigWriter.h"

namespace tarvik {

struct WindowState {
    DecoderState decoder;
    NumberLocale locale;
    // Every field-strength sample read since start-up or the last "Clear field strength", merged.
    ContinuumSamples continuumSamples;

    // Paths of the last confirmed selection of a capture open command, sorted without regard to
    // case.
    QStringList fileQueue;
    // The file opened last by any open command; the exports and the snapshot name their files
    // after it.
    QString currentInputPath;
    // Prefix of snapshot file names: a folder followed by a separator unless conf.ini says else.
    QString imagePath;
    // The folder that holds the program, where conf.ini is looked for first.
    QString programFolder;
    // Where files/, images/ and files.txt live: the program folder when it is writable, otherwise
    // the per-user data folder.
    QString workFolder;

    // The live sources the connect commands offer first (conf.ini KISS_SERVER and KISS_SERIAL).
    QString kissServer = QStringLiteral("127.0.0.1:8001");
    QString kissSerial;
    // The source to connect to at start when conf.ini says CONNECT_AT_START=YES: "KISS_SERVER" or
    // "KISS_SERIAL" (the one used last); empty: none.
    QString startSource;
    // Keeps settings for the next start (conf.ini); empty: they last this run only.
    ConfigWriter writeConfig;

    int selectedChannel = 0;  // the channel that the channel chart shows
    bool loading = false;     // a capture reader is running (events are pumped from inside it)
    bool waitCursor = false;  // the readers' wait cursor is up; RefreshAfterLoad takes it down
};

}  // namespace tarvik
