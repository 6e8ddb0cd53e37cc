#pragma once

#include "platform/foundation/Mutex.h"

#include <openssl/ssl.h>

#include <set>

namespace devstack {

// The TLS connections a server holds open, so that stopping it does not wait
// for idle kept-alive connections to time out: their sockets are shut down,
// which ends the server's wait at once.
class OpenConnections {
public:
    OpenConnections();
    ~OpenConnections();
    OpenConnections(const OpenConnections&) = delete;
    OpenConnections& operator=(const OpenConnections&) = delete;

    // Tracks every connection `context` makes from now on, from the start of
    // its handshake: before the connection first waits for its peer.
    void attach(SSL_CTX& context);
    void shutdownAll();

private:
    static void onInfo(const SSL* ssl, int where, int result);
    static void onFree(void* parent, void* pointer, CRYPTO_EX_DATA*, int, long, void*);

    platform::Mutex mutex_;
    // A connection is removed when its SSL object is freed, which the server
    // does before it closes the socket, so every socket here is still open.
    std::set<const SSL*> connections_ GUARDED_BY(mutex_);
};

} // namespace devstack
