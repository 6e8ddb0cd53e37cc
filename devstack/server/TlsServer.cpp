#include "devstack/server/TlsServer.h"

#include "devstack/server/ErrorJson.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace devstack {

namespace {

using Clock = std::chrono::steady_clock;

// Waits until `socket` is ready for `events`; false once `deadline` passes or
// the server has stopped listening. A stop needs no polling: it shuts down the
// socket of every connection that has begun its handshake (OpenConnections),
// which ends this wait, and every wait comes after that beginning, so one
// that starts after the stop sees it here.
bool waitFor(int socket, short events, Clock::time_point deadline, const std::atomic<socket_t>& listening)
{
    if (listening == INVALID_SOCKET)
        return false;
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry { socket, events, 0 };
        int ready
            = ::poll(&entry, 1, static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), INT_MAX)));
        // A hang-up or an error counts as ready: the next TLS call reports it.
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

void endpointOf(int socket, bool peer, std::string& ip, int& port)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    if ((peer ? ::getpeername(socket, raw, &length) : ::getsockname(socket, raw, &length)) != 0)
        return;
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    if (::getnameinfo(raw, length, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}

// One accepted connection, on a non-blocking socket: every wait ends at the
// deadline of what is being read (handshake, request head or body) or after
// the write bound, so no client holds the worker longer.
class TlsConnection final : public httplib::Stream {
public:
    TlsConnection(int socket, SSL& ssl, const ConnectionLimits& limits, const std::atomic<socket_t>& listening)
        : socket_(socket)
        , ssl_(ssl)
        , limits_(limits)
        , listening_(listening)
    {
    }

    bool handshake()
    {
        auto deadline = Clock::now() + limits_.handshake;
        for (;;) {
            int result = SSL_accept(&ssl_);
            if (result == 1)
                return true;
            if (!waitAfter(SSL_get_error(&ssl_, result), deadline))
                return false;
        }
    }

    // Waits for the first byte of the next request, as long as a connection
    // may stay idle.
    bool awaitRequest()
    {
        if (closing_)
            return false;
        return SSL_pending(&ssl_) > 0 || waitFor(socket_, POLLIN, Clock::now() + limits_.keepAlive, listening_);
    }

    void beginRequest()
    {
        inHead_ = true;
        headBytes_ = 0;
        headLines_ = 0;
        lineLength_ = 0;
        deadline_ = Clock::now() + limits_.requestHead;
    }

    // Set once a deadline passed, the peer left or the head was refused:
    // nothing more is read or written.
    bool closing() const { return closing_; }

    bool is_readable() const override
    {
        return SSL_pending(&ssl_) > 0 || waitFor(socket_, POLLIN, deadline_, listening_);
    }

    bool is_writable() const override { return waitFor(socket_, POLLOUT, Clock::now() + limits_.write, listening_); }

    ssize_t read(char* buffer, size_t size) override
    {
        if (closing_ || size == 0)
            return closing_ ? -1 : 0;
        for (;;) {
            int count = SSL_read(&ssl_, buffer, static_cast<int>(std::min<size_t>(size, INT_MAX)));
            if (count > 0) {
                if (inHead_ && !countHead(buffer, static_cast<size_t>(count))) {
                    refuseHead();
                    return -1;
                }
                return count;
            }
            int error = SSL_get_error(&ssl_, count);
            if (!waitAfter(error, deadline_)) {
                closing_ = true;
                return error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
            }
        }
    }

    ssize_t write(const char* bytes, size_t size) override
    {
        if (closing_)
            return -1;
        if (size == 0)
            return 0;
        auto deadline = Clock::now() + limits_.write;
        for (;;) {
            int count = SSL_write(&ssl_, bytes, static_cast<int>(std::min<size_t>(size, INT_MAX)));
            if (count > 0)
                return count;
            if (!waitAfter(SSL_get_error(&ssl_, count), deadline)) {
                closing_ = true;
                return -1;
            }
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { endpointOf(socket_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { endpointOf(socket_, false, ip, port); }
    socket_t socket() const override { return socket_; }

private:
    // Waits for what the TLS call that failed with `error` needs; false for
    // any other failure or once `deadline` passes.
    bool waitAfter(int error, Clock::time_point deadline) const
    {
        if (error == SSL_ERROR_WANT_READ)
            return waitFor(socket_, POLLIN, deadline, listening_);
        if (error == SSL_ERROR_WANT_WRITE)
            return waitFor(socket_, POLLOUT, deadline, listening_);
        return false;
    }

    // Counts the head's lines and bytes up to the blank line that ends it;
    // false once the head is past its bounds. Only "\r\n" is that line, as
    // httplib reads it: it skips a bare line feed and takes "\r\r\n" for a
    // header, so ending the count at either would let the head grow unbounded.
    bool countHead(const char* bytes, size_t count)
    {
        for (size_t index = 0; index < count && inHead_; ++index) {
            ++headBytes_;
            char byte = bytes[index];
            if (byte == '\n') {
                if (lineLength_ == 1 && previous_ == '\r' && headLines_ > 0) {
                    inHead_ = false;
                    deadline_ = Clock::now() + limits_.requestBody;
                } else {
                    ++headLines_;
                }
                lineLength_ = 0;
            } else {
                ++lineLength_;
            }
            previous_ = byte;
            if (headLines_ > limits_.maxHeadLines || headBytes_ > limits_.maxHeadBytes)
                return false;
        }
        return true;
    }

    // Answers 431 itself and closes: httplib, whose read of the head fails,
    // would answer 400, and that answer is dropped.
    void refuseHead()
    {
        auto body = errorJson("request_header_fields_too_large",
            "A request head may hold at most " + std::to_string(limits_.maxHeadLines) + " lines and "
                + std::to_string(limits_.maxHeadBytes) + " bytes.");
        std::string answer
            = "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\nContent-Type: application/json\r\n"
              "Content-Length: "
            + std::to_string(body.size()) + "\r\n\r\n" + body;
        httplib::Stream::write(answer);
        closing_ = true;
    }

    int socket_;
    SSL& ssl_;
    const ConnectionLimits& limits_;
    const std::atomic<socket_t>& listening_;
    Clock::time_point deadline_ = Clock::now();
    bool inHead_ = false;
    size_t headBytes_ = 0;
    size_t headLines_ = 0;
    size_t lineLength_ = 0;
    char previous_ = 0;
    bool closing_ = false;
};

} // namespace

TlsServer::TlsServer(const std::function<bool(SSL_CTX&)>& setUpContext, const ConnectionLimits& limits)
    : httplib::SSLServer(setUpContext)
    , limits_(limits)
{
    new_task_queue = [workers = limits.workers] { return new httplib::ThreadPool(workers); };
}

void TlsServer::prepareRequest(httplib::Request& request)
{
    request.ranges.clear();
}

bool TlsServer::process_and_close_socket(socket_t socket)
{
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    SSL* ssl = SSL_new(ssl_context());
    bool served = false;
    if (ssl && SSL_set_fd(ssl, socket) == 1) {
        TlsConnection connection(socket, *ssl, limits_, svr_sock_);
        if (connection.handshake()) {
            served = true;
            for (size_t left = keep_alive_max_count_; left > 0 && connection.awaitRequest(); --left) {
                connection.beginRequest();
                bool closed = false;
                bool answered = process_request(connection, left == 1, closed, [ssl](httplib::Request& request) {
                    request.ssl = ssl;
                    prepareRequest(request);
                });
                if (!answered || closed || connection.closing())
                    break;
            }
            // Says goodbye without waiting for the peer's own.
            if (!connection.closing())
                SSL_shutdown(ssl);
        }
    }
    if (ssl)
        SSL_free(ssl);
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    return served;
}

} // namespace devstack
