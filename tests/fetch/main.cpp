// The fetch tests run the fetcher and a loopback telemetry list server in one Qt event loop; the
// picture of the test pass is drawn with QImage.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
