#pragma once
// Ending a live run from outside: Ctrl+C (SIGINT), SIGTERM and SIGHUP (the terminal or SSH session
// closed) only set a flag that the event loop looks at, so the run ends through its usual path and
// writes every output.

namespace tarvik {

void WatchStopSignals();
bool StopRequested();
// How often the user asked, counted up to 2: the first ends the run in an orderly way (receiving,
// then sending within moments), the second ends whatever still waits at once.
int StopRequests();

}  // namespace tarvik
