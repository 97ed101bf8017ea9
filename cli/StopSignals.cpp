#include "cli/StopSignals.h"

#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarvik {

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void OnStopSignal(int) { stopRequested = 1; }

#ifdef _WIN32
// A closed console window or a logoff ends the process soon after; Ctrl+Break asks as Ctrl+C does.
BOOL WINAPI OnConsoleEvent(DWORD) {
    stopRequested = 1;
    return TRUE;
}
#endif

}  // namespace

void WatchStopSignals() {
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
#endif
}

bool StopRequested() { return stopRequested != 0; }

}  // namespace tarvik
