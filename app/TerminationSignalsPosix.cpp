#include "app/TerminationSignals.h"

// The signals' side of the seam: SIGTERM, SIGHUP and SIGINT reach the event loop through a socket
// pair.
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvik {

namespace {

// Written by the handler, read by the event loop: a handler may do no more than write a byte.
int wakeFds[2] = {-1, -1};

extern "C" void WakeEventLoop(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFds[0], &byte, 1);
}

}  // namespace

void OnTerminationSignals(QObject* context, std::function<void()> onSignal) {
    if (wakeFds[0] < 0 && socketpair(AF_UNIX, SOCK_STREAM, 0, wakeFds) != 0) return;
    fcntl(wakeFds[0], F_SETFD, FD_CLOEXEC);
    fcntl(wakeFds[1], F_SETFD, FD_CLOEXEC);
    // A storm of signals must not block the handler, nor an empty pipe the event loop.
    fcntl(wakeFds[0], F_SETFL, O_NONBLOCK);
    fcntl(wakeFds[1], F_SETFL, O_NONBLOCK);
    auto* notifier = new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [onSignal = std::move(onSignal)] {
        char bytes[16];
        while (read(wakeFds[1], bytes, sizeof bytes) > 0) {
        }
        onSignal();
    });
    struct sigaction action = {};
    action.sa_handler = WakeEventLoop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGHUP, SIGINT}) sigaction(number, &action, nullptr);
}

}  // namespace tarvik
