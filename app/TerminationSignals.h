#pragma once
// The window's platform seam for being told to end from outside (a logout, a shutdown, kill).
#include <functional>

class QObject;

namespace tarvik {

// From now on SIGTERM, SIGHUP and SIGINT (Linux), or a log-off or shut-down (Windows), call
// onSignal from the event loop (in context's thread, while context lives) instead of ending the
// process on the spot. One file per platform: TerminationSignalsPosix.cpp, ...Windows.cpp.
void OnTerminationSignals(QObject* context, std::function<void()> onSignal);

}  // namespace tarvik
