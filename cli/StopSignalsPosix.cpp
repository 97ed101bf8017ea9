#include "cli/StopSignals.h"

#include <csignal>
#include <initializer_list>

namespace tarvik {

namespace {

volatile std::sig_atomic_t stopRequests = 0;

extern "C" void OnStopSignal(int) {
    if (stopRequests < 2) stopRequests = stopRequests + 1;
}

}  // namespace

void WatchStopSignals() {
    // A closed terminal or SSH session sends SIGHUP: the run ends as at SIGTERM, every output written.
    for (int number : {SIGINT, SIGTERM, SIGHUP}) std::signal(number, OnStopSignal);
}

bool StopRequested() { return stopRequests != 0; }

int StopRequests() { return stopRequests; }

}  // namespace tarvik
