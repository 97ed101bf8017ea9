// The window tests need a QApplication; they run under the offscreen platform.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ui/Layout.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tarvik"));
    QApplication::setApplicationName(QStringLiteral("tarvik-decoder-tests"));
    // The window keeps its folders and recent files in the user's settings: the tests keep theirs
    // in a folder of their own, never in the home folder.
    const QTemporaryDir settingsFolder;
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, settingsFolder.path());
    // And the season's site of "Show in browser", which lives in the user's cache.
    qputenv("XDG_CACHE_HOME", settingsFolder.path().toUtf8());
    // Pixel positions follow the design's twips exactly.
    tarvik::SetTwipScale(1.0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
