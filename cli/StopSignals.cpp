#include "cli/StopSignals.h"

#include <csignal>
#include <initializer_list>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarvik {

namespace {

volatile std::sig_atomic_t stopRequests = 0;

extern "C" void OnStopSignal(int) {
    if (stopRequests < 2) stopRequests = stopRequests + 1;
}

#ifdef _WIN32
// A closed console window or a logoff ends the process soon after; Ctrl+Break asks as Ctrl+C does.
BOOL WINAPI OnConsoleEvent(DWORD) {
    if (stopRequests < 2) stopRequests = stopRequests + 1;
    return TRUE;
}
#endif

}  // namespace

void WatchStopSignals() {
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    // A closed terminal or SSH session sends SIGHUP: the run ends as at SIGTERM, every output written.
    for (int number : {SIGINT, SIGTERM, SIGHUP}) std::signal(number, OnStopSignal);
#endif
}

bool StopRequested() { return stopRequests != 0; }

int StopRequests() { return stopRequests; }

}  // namespace tarvik
