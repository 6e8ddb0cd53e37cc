#pragma once

#include "devstack/server/ConnectionLimits.h"
#include "devstack/server/DevCertificates.h"
#include "devstack/server/OpenConnections.h"
#include "devstack/server/RequestLog.h"

#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace devstack {

// One local HTTPS service on 127.0.0.1. A service derives from this, adds its
// routes in installRoutes (with route() where a handler writes what it is
// sent into JSON), and is started with the devstack's certificates. Every request is recorded in requestLog() before it
// is answered. A request body longer than maxRequestBodyBytes is answered 413 and dropped as it arrives, never held
// whole; a body without a Content-Length (chunked, or up to the end of the connection) is answered 411 and the
// connection closed, as its size is known only once it is read. A Content-Length that is not a plain number is answered
// 400, and one far past the bound 413, at once, with the connection closed. Byte ranges are ignored. How long and how
// much a client may send is in ConnectionLimits.
class HttpsService {
public:
    // Our own clients send a kilobyte at most (a token exchange with its ID
    // token); the bound leaves room for larger seeded records.
    static constexpr std::size_t maxRequestBodyBytes = 64 * 1024;
    // A body longer than the bound by up to this much is skipped so that the
    // connection goes on; a longer one is answered at once, without waiting
    // for bytes the client may never send.
    static constexpr std::size_t maxSkippedBodyBytes = 1024 * 1024;

    explicit HttpsService(std::string name);
    virtual ~HttpsService();
    HttpsService(const HttpsService&) = delete;
    HttpsService& operator=(const HttpsService&) = delete;

    const std::string& name() const { return name_; }

    // Listens on 127.0.0.1:`port` (0: a free port) and returns once it accepts
    // connections. Throws std::runtime_error when it cannot listen.
    void start(const DevCertificates& certificates, int port = 0);
    // Takes effect at the next start().
    void setConnectionLimits(const ConnectionLimits& limits) { limits_ = limits; }
    // Stops listening and waits for the handlers to end. Safe to call twice.
    void stop();
    bool isRunning() const;

    int port() const { return port_; }
    // "https://127.0.0.1:<port>", or the host name that a service goes by
    // (its certificate names "localhost" too).
    virtual std::string baseUrl() const;

    RequestLog& requestLog() { return log_; }
    const RequestLog& requestLog() const { return log_; }

    // Puts this service's routes and request log on `server`, as start() does
    // on its own; lets the handlers be driven without a socket.
    void serveOn(httplib::Server& server);

protected:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    virtual void installRoutes(httplib::Server& server) = 0;

    // Adds `handler` for `method` ("GET" or "POST") on `pattern`. A request
    // whose parameters or body are not UTF-8 text is answered 400 instead:
    // the services write what they are sent into JSON, which must be UTF-8.
    static void route(httplib::Server& server, const std::string& method, const std::string& pattern, Handler handler);

    // Holds a handler for a "silent server": returns once `seconds` have
    // passed or the service is stopping.
    void holdWhileRunning(double seconds) const;

    // Answers with `json` and "Content-Type" "application/json".
    static void replyJson(httplib::Response& response, int status, const std::string& json);

private:
    std::string name_;
    OpenConnections connections_;
    ConnectionLimits limits_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_ { false };
    RequestLog log_;
};

} // namespace devstack
