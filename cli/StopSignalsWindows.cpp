#include "cli/StopSignals.h"

#include <windows.h>

#include <atomic>

namespace tarvik {

namespace {

std::atomic<int> stopRequests{0};

// Ctrl+C, Ctrl+Break, a closed console window or a logoff (which ends the process soon after).
BOOL WINAPI OnConsoleEvent(DWORD) {
    int seen = stopRequests.load();
    while (seen < 2 && !stopRequests.compare_exchange_weak(seen, seen + 1)) {
    }
    return TRUE;
}

}  // namespace

void WatchStopSignals() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

bool StopRequested() { return stopRequests.load() != 0; }

int StopRequests() { return stopRequests.load(); }

}  // namespace tarvik
