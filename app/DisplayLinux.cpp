/*
 * Decides on Linux whether a window can open by connecting to the display server the environment
 * names, not just by reading the variables. DisplayProblem trusts QT_QPA_PLATFORM outright.
 * Otherwise it probes WAYLAND_DISPLAY as a socket under XDG_RUNTIME_DIR, and DISPLAY as an X11
 * socket or a TCP port. Every probe ends in Answers: a nonblocking connect that waits at most a
 * second.
 */
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>

#include "app/Display.h"

namespace tarvik {

namespace {

// An unset variable reads as empty, so callers treat unset and empty alike.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Connects to address within a second; true when something listens there.
bool Answers(int family, const sockaddr* address, socklen_t length) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    bool connected = ::connect(fd, address, length) == 0;
    // A nonblocking connect may still be in progress. It counts only if the socket turns writable
    // within 1000 ms and SO_ERROR then reports no error.
    if (!connected && errno == EINPROGRESS) {
        pollfd waiting{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        connected = ::poll(&waiting, 1, 1000) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    ::close(fd);
    return connected;
}

bool UnixSocketAnswers(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name, plus the leading NUL of an abstract address, must fit in sun_path; a longer name
    // counts as not answering.
    if (path.size() + 1 >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
    // The length counts only the bytes used, with no trailing NUL; for an abstract name the first
    // byte is the NUL left at sun_path[0].
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
    return Answers(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length);
}

bool TcpAnswers(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    bool answers = false;
    // Tries the resolved addresses in order and stops at the first one that answers.
    for (addrinfo* a = found; a && !answers; a = a->ai_next) answers = Answers(a->ai_family, a->ai_addr, a->ai_addrlen);
    ::freeaddrinfo(found);
    return answers;
}

// "[host]:number[.screen]": an X server on this computer's socket, or on a host's TCP port.
bool XDisplayAnswers(const std::string& display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos) return false;
    const std::string host = display.substr(0, colon);
    // For "localhost:1.0", host is "localhost" and number is 1, so TCP port 6001 is tried. atoi
    // stops at the dot, and a number that is not there reads as 0.
    const int number = std::atoi(display.c_str() + colon + 1);
    // No host, "unix" or a path means a local socket. The abstract name is tried first, then the
    // socket file, and a DISPLAY that is a path is also tried as a socket itself.
    if (host.empty() || host == "unix" || host.rfind('/', 0) == 0) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        return UnixSocketAnswers(socket, true) || UnixSocketAnswers(socket, false) ||
               (host.rfind('/', 0) == 0 && UnixSocketAnswers(display, false));
    }
    return TcpAnswers(host, 6000 + number);
}

bool WaylandAnswers(const std::string& name) {
    const std::string runtime = Variable("XDG_RUNTIME_DIR");
    return UnixSocketAnswers(name.rfind('/', 0) == 0 ? name : runtime + "/" + name, false);
}

}  // namespace

std::string DisplayProblem() {
    // A platform named outright, such as offscreen, needs no display server, so nothing is probed.
    if (!Variable("QT_QPA_PLATFORM").empty()) return {};
    const std::string wayland = Variable("WAYLAND_DISPLAY"), x = Variable("DISPLAY");
    if (wayland.empty() && x.empty()) return "no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)";
    // Either display answering is enough.
    if ((!wayland.empty() && WaylandAnswers(wayland)) || (!x.empty() && XDisplayAnswers(x))) return {};
    // When both variables are set, the message names DISPLAY.
    return "no display to open the window on (" + (x.empty() ? "WAYLAND_DISPLAY=" + wayland : "DISPLAY=" + x) +
           " names no display that answers)";
}

}  // namespace tarvik
