#pragma once

// Answers HTTP requests with a devstack service's handlers, in-process: the
// bytes go through httplib's own request parser from memory and the answers
// are kept in memory, so no socket and no TLS is involved.
#include "devstack/server/HttpsService.h"
#include "devstack/server/TlsServer.h"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

namespace devstack::testing {

// One connection's bytes, read from memory; what is written is kept.
class MemoryStream final : public httplib::Stream {
public:
    explicit MemoryStream(std::string_view bytes)
        : rest_(bytes)
    {
    }

    bool atEnd() const { return rest_.empty(); }
    const std::string& written() const { return written_; }

    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char* buffer, size_t size) override
    {
        auto count = std::min(size, rest_.size());
        std::memcpy(buffer, rest_.data(), count);
        rest_.remove_prefix(count);
        return static_cast<ssize_t>(count);
    }
    ssize_t write(const char* bytes, size_t size) override
    {
        written_.append(bytes, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        ip = "127.0.0.1";
        port = 50000;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        ip = "127.0.0.1";
        port = 8443;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

private:
    std::string_view rest_;
    std::string written_;
};

// A service's routes on a server that is never bound. A handler that throws
// is a fault here: httplib would turn it into a bare 500 and hide it.
class InProcessServer final : public httplib::Server {
public:
    explicit InProcessServer(devstack::HttpsService& service)
    {
        service.serveOn(*this);
        set_exception_handler([](const httplib::Request& request, httplib::Response&, std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& thrown) {
                std::fprintf(stderr, "handler for %s %s threw: %s\n", request.method.c_str(), request.path.c_str(),
                    thrown.what());
            } catch (...) {
                std::fprintf(stderr, "handler for %s %s threw\n", request.method.c_str(), request.path.c_str());
            }
            std::abort();
        });
    }

    // Answers each request in `bytes` in turn, as one kept-alive connection
    // would, and returns the answers' bytes.
    std::string answer(std::string_view bytes)
    {
        MemoryStream stream(bytes);
        bool closed = false;
        // A request that is answered has used at least its request line.
        while (!closed && !stream.atEnd()) {
            if (!process_request(
                    stream, false, closed, [](httplib::Request& request) { TlsServer::prepareRequest(request); }))
                break;
        }
        return stream.written();
    }
};

} // namespace devstack::testing
