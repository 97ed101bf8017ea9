#include "web/ListenSocket.h"

namespace tarvik::web {

// On Windows SO_REUSEADDR would let another program bind the same port over ours: exclusive use.
void PrepareListeningSocket(socket_t socket) {
    BOOL yes = TRUE;
    ::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
}

}  // namespace tarvik::web
