#pragma once

#include "devstack/server/ConnectionLimits.h"

#include <httplib.h>

#include <functional>

namespace devstack {

// httplib's HTTPS server with each connection held to ConnectionLimits: the
// library bounds only each single read (so a client that sends a byte now and
// then keeps its worker for good) and lets a head grow without end. Here the
// handshake, the request head and the body each have a deadline, a head past
// its bound is answered 431 and its connection closed, and a connection that
// misses a deadline is closed without an answer.
class TlsServer final : public httplib::SSLServer {
public:
    TlsServer(const std::function<bool(SSL_CTX&)>& setUpContext, const ConnectionLimits& limits);

    // What every request goes through before it is routed: byte ranges are
    // ignored, since multipart answers of many small ranges would make a small
    // request into a large answer and no client of ours asks for a part.
    static void prepareRequest(httplib::Request& request);

private:
    bool process_and_close_socket(socket_t socket) override;

    const ConnectionLimits limits_;
};

} // namespace devstack
