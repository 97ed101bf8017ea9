// The forwarding tests run the sender and a loopback server in one Qt event loop.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "tests/forward/LoopbackServer.h"

namespace tarvik::testing {

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

}  // namespace tarvik::testing

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
