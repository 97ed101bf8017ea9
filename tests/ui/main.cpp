// The window tests need a QApplication; they run under the offscreen platform.
#include <QApplication>

#include <gtest/gtest.h>

#include "ui/Layout.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tarvik"));
    QApplication::setApplicationName(QStringLiteral("tarvik-decoder-tests"));
    // Pixel positions follow the design's twips exactly.
    tarvik::SetTwipScale(1.0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
