#pragma once
// The window's platform seam for being told to end from outside (a logout, a shutdown, kill).
#include <functional>

class QObject;

namespace tarvik {

// From now on SIGTERM, SIGHUP and SIGINT call onSignal from the event loop (in context's thread,
// while context lives) instead of ending the process on the spot. Windows sends a window program
// no such signal; there it does nothing.
void OnTerminationSignals(QObject* context, std::function<void()> onSignal);

}  // namespace tarvik
