#pragma once
// Ending a live run from outside: Ctrl+C (SIGINT) and SIGTERM only set a flag that the event loop
// looks at, so the run ends through its usual path and writes every output.

namespace tarvik {

void WatchStopSignals();
bool StopRequested();

}  // namespace tarvik
