#pragma once
// How the server's listening socket is made ready before it is bound: it may take over its port
// from a connection of an earlier run still closing, never share it with a running server.
#include <httplib.h>

namespace tarvik::web {

void PrepareListeningSocket(socket_t socket);

}  // namespace tarvik::web
