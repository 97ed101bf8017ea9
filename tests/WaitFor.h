#pragma once
// Runs the event loop until a condition holds, for the tests of live sources, forwarding and the
// window. The machine may be shared with builds, so callers give generous limits.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <functional>

namespace tarvik::testing {

// Returns done() once it holds or the time is up.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

}  // namespace tarvik::testing
