#include "devstack/server/HttpsService.h"

#include "devstack/server/ErrorJson.h"
#include "devstack/server/TlsServer.h"

#include "platform/foundation/Utf8.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <chrono>
#include <optional>
#include <stdexcept>

#include <sys/socket.h>

namespace devstack {

namespace {

// httplib reads a body it has no length for whole (chunked) or up to the end
// of the connection, before any handler or bound sees it.
bool hasUnmeasuredBody(const httplib::Request& request)
{
    if (request.has_header("Transfer-Encoding"))
        return true;
    const auto& method = request.method;
    bool takesBody = method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
    return takesBody && !request.has_header("Content-Length");
}

// The body length the request states: nothing when it has none, -1 when a
// Content-Length is not a plain decimal number or two of them disagree.
// httplib would take "-5" for a length near 2^64 and wait for that body.
std::optional<long long> statedLength(const httplib::Request& request)
{
    auto count = request.get_header_value_count("Content-Length");
    if (count == 0)
        return std::nullopt;
    auto first = request.get_header_value("Content-Length");
    for (std::size_t index = 0; index < count; ++index) {
        auto value = request.get_header_value("Content-Length", index);
        bool decimal = !value.empty() && value.size() <= 18
            && std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); });
        if (!decimal || value != first)
            return -1;
    }
    return std::stoll(first);
}

// Answers, then ends the connection: the unread body that follows would
// otherwise be taken for the next request. A content provider that fails once
// it has written everything is how httplib is told to close.
void answerAndClose(httplib::Response& response, int status, const std::string& json)
{
    response.status = status;
    response.set_header("Connection", "close");
    auto body = std::make_shared<const std::string>(json);
    response.set_content_provider(
        body->size(), "application/json", [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            sink.write(body->data() + offset, length);
            return false;
        });
}

bool isUtf8Text(const httplib::Request& request)
{
    if (!platform::isValidUtf8(request.body))
        return false;
    for (const auto& [name, value] : request.params) {
        if (!platform::isValidUtf8(name) || !platform::isValidUtf8(value))
            return false;
    }
    return true;
}

} // namespace

HttpsService::HttpsService(std::string name)
    : name_(std::move(name))
{
}

HttpsService::~HttpsService()
{
    stop();
}

void HttpsService::start(const DevCertificates& certificates, int port)
{
    // A client that hangs up must not end the whole process when the server
    // writes to its socket (TLS writes go through plain write()).
    std::signal(SIGPIPE, SIG_IGN);
    if (server_)
        throw std::runtime_error(name_ + " is already running");
    auto setUp = [this, &certificates](SSL_CTX& context) {
        connections_.attach(context);
        return SSL_CTX_use_certificate_chain_file(&context, certificates.certificateFile.c_str()) == 1
            && SSL_CTX_use_PrivateKey_file(&context, certificates.privateKeyFile.c_str(), SSL_FILETYPE_PEM) == 1;
    };
    auto server = std::make_unique<TlsServer>(setUp, limits_);
    if (!server->is_valid())
        throw std::runtime_error(name_ + ": the TLS certificate or key is not usable");
    server->set_keep_alive_max_count(1000000);
    // Small answers go out at once instead of waiting on the peer's delayed ACK.
    server->set_tcp_nodelay(true);
    // The library's default shares the port with any other listener of the
    // same user; this lets a restart take the port while the last run's
    // connections are still closing, and nothing more.
    server->set_socket_options([](int socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    serveOn(*server);

    int bound
        = port == 0 ? server->bind_to_any_port("127.0.0.1") : (server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0)
        throw std::runtime_error(name_ + ": cannot listen on 127.0.0.1:" + std::to_string(port));
    port_ = bound;
    stopping_ = false;
    server_ = std::move(server);
    thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
    // A stop before the accept loop runs would go unnoticed by it.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void HttpsService::stop()
{
    if (!server_)
        return;
    stopping_ = true;
    // Listening ends first: a connection whose handshake begins after the
    // shutdown below sees that at its first wait.
    server_->stop();
    connections_.shutdownAll();
    if (thread_.joinable())
        thread_.join();
    server_.reset();
}

void HttpsService::serveOn(httplib::Server& server)
{
    // httplib answers a longer Content-Length 413 and skips the body in small pieces.
    server.set_payload_max_length(maxRequestBodyBytes);
    server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        auto length = statedLength(request);
        if (length && *length < 0)
            answerAndClose(
                response, 400, errorJson("invalid_request", "The Content-Length must be one decimal number."));
        else if (length && static_cast<unsigned long long>(*length) > maxRequestBodyBytes + maxSkippedBodyBytes)
            answerAndClose(response, 413,
                errorJson("payload_too_large",
                    "A request body may hold at most " + std::to_string(maxRequestBodyBytes) + " bytes."));
        else if (hasUnmeasuredBody(request))
            answerAndClose(response, 411, errorJson("length_required", "A request body needs a Content-Length."));
        else
            return httplib::Server::HandlerResponse::Unhandled;
        return httplib::Server::HandlerResponse::Handled;
    });
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
            // Only the library's own 413 comes without a content type.
            if (response.status != 413 || response.has_header("Content-Type"))
                return httplib::Server::HandlerResponse::Unhandled;
            replyJson(response, 413,
                errorJson("payload_too_large",
                    "A request body may hold at most " + std::to_string(maxRequestBodyBytes) + " bytes."));
            return httplib::Server::HandlerResponse::Handled;
        }));
    // Runs after the handler and before the answer is written.
    server.set_post_routing_handler(
        [this](const httplib::Request& request, httplib::Response&) { log_.record(RequestLog::recordOf(request)); });
    installRoutes(server);
}

void HttpsService::route(
    httplib::Server& server, const std::string& method, const std::string& pattern, Handler handler)
{
    auto checked = [handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
        if (!isUtf8Text(request))
            return replyJson(
                response, 400, errorJson("invalid_request", "The request's parameters and body must be UTF-8 text."));
        handler(request, response);
    };
    if (method == "GET")
        server.Get(pattern, std::move(checked));
    else if (method == "POST")
        server.Post(pattern, std::move(checked));
    else
        throw std::invalid_argument("a devstack route is GET or POST, not " + method);
}

bool HttpsService::isRunning() const
{
    return server_ != nullptr;
}

std::string HttpsService::baseUrl() const
{
    return "https://127.0.0.1:" + std::to_string(port_);
}

void HttpsService::holdWhileRunning(double seconds) const
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!stopping_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void HttpsService::replyJson(httplib::Response& response, int status, const std::string& json)
{
    response.status = status;
    response.set_content(json, "application/json");
}

} // namespace devstack
