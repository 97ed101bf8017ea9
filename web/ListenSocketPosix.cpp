#include "web/ListenSocket.h"

namespace tarvik::web {

// SO_REUSEADDR alone: the port of a connection in TIME_WAIT is taken again, a listening one is
// not. (The library's default adds SO_REUSEPORT, which would split the requests with another server.)
void PrepareListeningSocket(socket_t socket) {
    int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace tarvik::web
