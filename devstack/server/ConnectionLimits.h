#pragma once

#include <chrono>
#include <cstddef>

namespace devstack {

// How long and how much a service waits for one client, so that slow, idle or
// oversized connections free their worker soon and cannot hold them all.
// Tests shorten the times to see a bound in milliseconds.
struct ConnectionLimits {
    // The TLS handshake, whole, from the moment a worker takes the connection.
    std::chrono::milliseconds handshake { 5000 };
    // The request line and headers, whole, from the request's first byte.
    std::chrono::milliseconds requestHead { 5000 };
    // The body, whole, from the end of the head. A body is handled up to
    // 64 KB; a longer one, up to 64 KB + HttpsService::maxSkippedBodyBytes,
    // is read and dropped under this same deadline.
    std::chrono::milliseconds requestBody { 10000 };
    // Each wait to write a part of an answer.
    std::chrono::milliseconds write { 5000 };
    // How long an open connection may wait for its next request.
    std::chrono::milliseconds keepAlive { 5000 };
    // Lines in a request head (request line and headers) and their bytes with
    // line ends; a longer head is answered 431.
    std::size_t maxHeadLines = 100;
    std::size_t maxHeadBytes = 32 * 1024;
    // Connections served at once; more wait for a worker.
    std::size_t workers = 32;
};

} // namespace devstack
