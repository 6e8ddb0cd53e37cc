/*
 * Tests the request and connection limits of HttpsService and TlsServer in two ways. Through
 * InProcessServer, request bytes go to httplib's parser from memory and the answer bytes come back
 * as a string; over TLS, TlsClient connects to a RunningService on loopback. EchoService counts
 * the requests its handler reaches, so a test can tell refused requests from handled ones, and
 * statuses() lists the status codes found in the answer bytes. Most cases add kFollowUp to find
 * out whether the connection went on after a refused request.
 */
#include "devstack/server/HttpsService.h"
#include "devstack/server/testing/InProcessServer.h"
#include "devstack/server/testing/RunningService.h"

#include "platform/foundation/testing/TestEnvironment.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace devstack {
namespace {

// Answers POST and GET "/echo" with the size of the body and the parameters it saw.
class EchoService final : public HttpsService {
public:
    explicit EchoService(const ConnectionLimits& limits = {})
        : HttpsService("echo")
    {
        // Set in the constructor, so RunningService, which starts the service right after making
        // it, starts it with these limits.
        setConnectionLimits(limits);
    }
    // Refused requests never reach the handler, so they are not counted.
    int handled = 0;

protected:
    void installRoutes(httplib::Server& server) override
    {
        auto echo = [this](const httplib::Request& request, httplib::Response& response) {
            ++handled;
            std::string params;
            // Writes "name=value;" per parameter, so a test can look for a decoded value in the
            // answer.
            for (const auto& [name, value] : request.params)
                params += name + "=" + value + ";";
            // The body is a JSON string holding the body's size and the parameters: a body of
            // "abc" with no parameters gives "3 " in quotes.
            replyJson(response, 200, "\"" + std::to_string(request.body.size()) + " " + params + "\"");
        };
        route(server, "POST", "/echo", echo);
        route(server, "GET", "/echo", echo);
    }
};

// The status codes of the answers in `bytes`, in order.
std::vector<int> statuses(const std::string& bytes)
{
    std::vector<int> found;
    // Finds a status line anywhere in the bytes; the bodies used here never contain one.
    static const std::regex statusLine("HTTP/1\\.1 (\\d{3}) ");
    for (std::sregex_iterator it(bytes.begin(), bytes.end(), statusLine), end; it != end; ++it)
        found.push_back(std::stoi((*it)[1].str()));
    return found;
}

std::string post(const std::string& body, const std::string& contentType = "text/plain")
{
    // Content-Length is the body's real size, so each request is well framed unless a test adds
    // more bytes.
    return "POST /echo HTTP/1.1\r\nHost: a\r\nContent-Type: " + contentType
        + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A plain GET that is answered 200 whenever the connection is still open to read it.
const std::string kFollowUp = "GET /echo?next=1 HTTP/1.1\r\nHost: a\r\n\r\n";

class HttpsServiceTest : public ::testing::Test {
protected:
    EchoService service;
    // Declared after service, so the server is built on an existing service and is destroyed
    // before it.
    testing::InProcessServer server { service };
};

TEST_F(HttpsServiceTest, BodiesUpToTheBoundAreHandledAndLongerOnesAnswered413AndSkipped)
{
    // Exactly maxRequestBodyBytes long; the second request below is one byte longer.
    std::string atBound(HttpsService::maxRequestBodyBytes, 'a');
    // All three go over one kept-alive connection, so the third shows whether the refused body was
    // skipped in full.
    auto answers = server.answer(post(atBound) + post(atBound + "a") + kFollowUp);
    EXPECT_EQ(statuses(answers), (std::vector<int> { 200, 413, 200 }))
        << "the long body is skipped, the connection goes on";
    EXPECT_EQ(service.handled, 2);
    EXPECT_NE(answers.find("\"payload_too_large\""), std::string::npos);
    // The log has three entries, so the refused request is logged even though the handler never
    // saw it.
    EXPECT_EQ(service.requestLog().count(), 3u);
}

TEST_F(HttpsServiceTest, ParametersAndBodiesThatAreNotUtf8AreAnswered400)
{
    struct Case {
        const char* name;
        std::string request;
    };
    // Each case puts bytes that are not well-formed UTF-8 in a different place where a request
    // carries text.
    const Case cases[] {
        { "query value", "GET /echo?key=%FF HTTP/1.1\r\nHost: a\r\n\r\n" },
        { "query name", "GET /echo?%C0%80=1 HTTP/1.1\r\nHost: a\r\n\r\n" },
        { "form value", post("refreshToken=%ED%A0%80", "application/x-www-form-urlencoded") },
        { "raw body", post("{\"a\":\"\xFE\"}", "application/json") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answers = server.answer(c.request + kFollowUp);
        EXPECT_EQ(statuses(answers), (std::vector<int> { 400, 200 }));
        EXPECT_NE(answers.find("must be UTF-8 text"), std::string::npos);
    }
    // Only the four follow-ups reached the handler; the refused requests did not.
    EXPECT_EQ(service.handled, 4) << "only the follow-ups";

    // A form value that is well-formed multibyte UTF-8 passes and reaches the handler decoded.
    auto answers = server.answer(post("name=%ED%95%9C%EA%B8%80", "application/x-www-form-urlencoded"));
    EXPECT_NE(answers.find("name=\xED\x95\x9C\xEA\xB8\x80;"), std::string::npos) << answers;
}

TEST_F(HttpsServiceTest, RepeatedEqualContentLengthsAreOneLength)
{
    // Two equal lengths count as one; the TLS test below expects unequal lengths to be answered
    // 400.
    auto answers = server.answer(
        "POST /echo HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\nabc" + kFollowUp);
    EXPECT_EQ(statuses(answers), (std::vector<int> { 200, 200 }));
}

TEST_F(HttpsServiceTest, RangesAreIgnored)
{
    // The answer without a Range header, kept as the size every ranged answer must match.
    auto whole = server.answer(kFollowUp);
    std::string parts = "bytes=0-0";
    // Adds 1999 more one-byte ranges within the first seven bytes, repeated and overlapping: part
    // 8 gives "1-1", part 13 gives "6-6".
    for (int part = 1; part < 2000; ++part)
        parts += "," + std::to_string(part % 7) + "-" + std::to_string(part % 7);
    for (const auto& range : { std::string("bytes=0-1"), parts }) {
        auto answers = server.answer("GET /echo?next=1 HTTP/1.1\r\nHost: a\r\nRange: " + range + "\r\n\r\n");
        EXPECT_EQ(statuses(answers), std::vector<int> { 200 });
        // Same size as the plain answer, so the Range header changed nothing.
        EXPECT_EQ(answers.size(), whole.size()) << answers.substr(0, 400);
        EXPECT_EQ(answers.find("multipart/byteranges"), std::string::npos);
    }
}

// One TLS connection to 127.0.0.1:`port`, whose every wait gives up after `patience`.
class TlsClient {
public:
    explicit TlsClient(int port, std::chrono::milliseconds patience = std::chrono::seconds(5))
        : context_(SSL_CTX_new(TLS_client_method()), SSL_CTX_free)
    {
        socket_ = connectTo(port, patience);
        ssl_.reset(SSL_new(context_.get()));
        // True only when the socket connected, was attached and the handshake finished; otherwise
        // send() and receiveAll() do nothing.
        connected_ = socket_ >= 0 && SSL_set_fd(ssl_.get(), socket_) == 1 && SSL_connect(ssl_.get()) == 1;
    }
    ~TlsClient()
    {
        // The SSL object is freed before the socket it uses is closed.
        ssl_.reset();
        if (socket_ >= 0)
            ::close(socket_);
    }
    TlsClient(const TlsClient&) = delete;
    TlsClient& operator=(const TlsClient&) = delete;

    // A TCP connection that says nothing.
    static int connectTo(int port, std::chrono::milliseconds patience)
    {
        int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 µs; both timeouts
        // make a stuck read or write give up.
        timeval wait { static_cast<time_t>(patience.count() / 1000),
            static_cast<suseconds_t>(patience.count() % 1000 * 1000) };
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(socket);
            // -1 when the connection is refused; the socket is closed first.
            return -1;
        }
        return socket;
    }

    bool send(const std::string& bytes)
    {
        // Succeeds only if the whole buffer goes out in one SSL_write.
        return connected_
            && SSL_write(ssl_.get(), bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
    }

    // All that comes back until the service closes the connection; "no answer
    // in time" when the patience runs out first.
    std::string receiveAll()
    {
        std::string answer;
        char buffer[4096];
        int count;
        // Reads until SSL_read returns 0 or less, which is a close, an error or a timed-out read.
        while (connected_ && (count = SSL_read(ssl_.get(), buffer, sizeof buffer)) > 0)
            answer.append(buffer, static_cast<std::size_t>(count));
        int error = connected_ ? SSL_get_error(ssl_.get(), count) : SSL_ERROR_NONE;
        // A read that timed out under SO_RCVTIMEO shows as WANT_READ or as a syscall error with
        // EAGAIN, which tells it apart from a close; a close returns what was read, possibly
        // nothing.
        if (error == SSL_ERROR_WANT_READ || (error == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK)))
            return "no answer in time";
        return answer;
    }

    // Sends `bytes` one at a time, `gap` apart, as a slow client does, and
    // then reads what comes back; stops sending once the service answers or
    // closes the connection.
    std::string trickle(const std::string& bytes, std::chrono::milliseconds gap)
    {
        for (char byte : bytes) {
            // The poll also serves as the gap: it waits up to `gap` for incoming data before the
            // next byte.
            pollfd entry { socket_, POLLIN, 0 };
            // A byte is sent when the poll timed out or the data that arrived is not an answer;
            // sending stops once there is an answer or a close, or a send fails.
            if ((::poll(&entry, 1, static_cast<int>(gap.count())) > 0 && answeredOrClosed())
                || !send(std::string(1, byte)))
                break;
        }
        return receiveAll();
    }

private:
    // Whether what has arrived is an answer or the end, and not just the
    // service's session tickets; does not wait.
    bool answeredOrClosed()
    {
        // Made non-blocking for the peek only, so it reports WANT_READ instead of waiting; the old
        // flags are restored after.
        int flags = ::fcntl(socket_, F_GETFL);
        ::fcntl(socket_, F_SETFL, flags | O_NONBLOCK);
        char byte;
        int count = SSL_peek(ssl_.get(), &byte, 1);
        // When no application byte is there, the peek reports WANT_READ after taking any other
        // records; a byte, a close or any other error counts as an answer or the end.
        bool waiting = count <= 0 && SSL_get_error(ssl_.get(), count) == SSL_ERROR_WANT_READ;
        ::fcntl(socket_, F_SETFL, flags);
        return !waiting;
    }

    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context_;
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl_ { nullptr, SSL_free };
    // -1 until connectTo succeeds, so the destructor closes only a real socket.
    int socket_ = -1;
    bool connected_ = false;
};

// Sends `bytes` over one TLS connection to 127.0.0.1:`port` and returns all
// that comes back until the service closes the connection.
std::string exchangeOverTls(int port, const std::string& bytes)
{
    TlsClient client(port);
    // A failed connection or write gives "not sent", so the status check fails with a readable
    // answer.
    if (!client.send(bytes))
        return "not sent";
    return client.receiveAll();
}

TEST(HttpsServiceConnection, BodiesWithoutAUsableLengthAreRefusedAtOnceAndTheConnectionEnds)
{
    platform::TestEnvironment env;
    testing::RunningService<EchoService> service;
    auto withLengths = [](const std::string& lengths) {
        // A body shorter than stated: an answer that waited for the rest would never come.
        return "POST /echo HTTP/1.1\r\nHost: a\r\n" + lengths + "\r\n" + std::string(100, 'a');
    };
    struct Case {
        const char* name;
        std::string request;
        int status;
        const char* error;
    };
    // A well-formed chunked body is still refused 411; an empty length counts as no length (411)
    // while a malformed one is 400, and a length far past the bound gets 413 without its body
    // being read.
    const Case cases[] {
        { "chunked", "POST /echo HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 411,
            "length_required" },
        { "chunked beside a length",
            "POST /echo HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\nTransfer-Encoding: "
            "chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
            411, "length_required" },
        { "up to the end of the connection", "POST /echo HTTP/1.1\r\nHost: a\r\n\r\nabc", 411, "length_required" },
        { "a negative length", withLengths("Content-Length: -5\r\n"), 400, "invalid_request" },
        { "an exponent", withLengths("Content-Length: 1e3\r\n"), 400, "invalid_request" },
        { "an empty length", withLengths("Content-Length: \r\n"), 411, "length_required" },
        { "past 64 bits", withLengths("Content-Length: 99999999999999999999999\r\n"), 400, "invalid_request" },
        { "two lengths", withLengths("Content-Length: 3\r\nContent-Length: 4\r\n"), 400, "invalid_request" },
        { "far past the bound", withLengths("Content-Length: 1000000000\r\n"), 413, "payload_too_large" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One status is expected although kFollowUp follows, so the connection closed before the
        // follow-up was read.
        auto answers = exchangeOverTls(service->port(), c.request + kFollowUp);
        EXPECT_EQ(statuses(answers), std::vector<int> { c.status }) << answers;
        EXPECT_NE(answers.find("Connection: close"), std::string::npos);
        EXPECT_NE(answers.find("\"" + std::string(c.error) + "\""), std::string::npos);
    }
    // None of the refused requests reached the handler.
    EXPECT_EQ(service->handled, 0);
}

TEST(HttpsServiceConnection, HeadsPastTheirBoundsAreAnswered431AndTheConnectionEnds)
{
    platform::TestEnvironment env;
    testing::RunningService<EchoService> service;
    // Default limits, the same ones EchoService gets when made without arguments.
    const ConnectionLimits limits;
    auto head = [](std::size_t lines, std::size_t lineBytes) {
        // The request line and "Connection: close" are the first two lines, so filler starts at 2
        // and head(n, …) has n lines before the blank one.
        std::string request = "GET /echo HTTP/1.1\r\nConnection: close\r\n";
        for (std::size_t line = 2; line < lines; ++line)
            request += "X-" + std::to_string(line) + ": " + std::string(lineBytes - 8, 'v') + "\r\n";
        return request + "\r\n";
    };
    // Lines that look blank but do not end the head: httplib skips a bare line
    // feed and takes a line of carriage returns for a header.
    auto pastTheBoundBehind = [&](const std::string& line) {
        // One line past the bound, with `line` inserted right after the request line.
        auto request = head(limits.maxHeadLines + 1, 100);
        return request.insert(request.find("\r\n") + 2, line);
    };
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    // head(6, n) has four filler lines numbered 2 to 5, each n − 1 bytes: with n = maxHeadBytes /
    // 4 they make about maxHeadBytes − 4, and the 41 bytes of request line, Connection line and
    // blank line take the head past maxHeadBytes; 100 less per line keeps it about 360 under.
    const Case cases[] {
        { "lines at the bound", head(limits.maxHeadLines, 100), 200 },
        { "a line past it", head(limits.maxHeadLines + 1, 100), 431 },
        { "lines past it behind a bare line feed", pastTheBoundBehind("\n"), 431 },
        { "lines past it behind carriage returns", pastTheBoundBehind("\r\r\n"), 431 },
        { "bytes near the bound", head(6, limits.maxHeadBytes / 4 - 100), 200 },
        { "bytes past it", head(6, limits.maxHeadBytes / 4), 431 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answers = exchangeOverTls(service->port(), c.request + kFollowUp);
        EXPECT_EQ(statuses(answers), std::vector<int> { c.status }) << answers.substr(0, 400);
        // Only the refused heads carry the error name; the 200 answers carry the echo.
        if (c.status == 431) {
            EXPECT_NE(answers.find("\"request_header_fields_too_large\""), std::string::npos);
        }
    }
}

TEST(HttpsServiceConnection, IdleAndSlowClientsLetGoOfTheWorkersAtTheirDeadline)
{
    platform::TestEnvironment env;
    ConnectionLimits limits;
    // Two workers and 300 ms deadlines, so the held connections below take every worker and are
    // cut off quickly.
    limits.workers = 2;
    limits.handshake = std::chrono::milliseconds(300);
    limits.requestHead = std::chrono::milliseconds(300);
    limits.keepAlive = std::chrono::milliseconds(300);
    testing::RunningService<EchoService> service(limits);
    const int port = service->port();

    struct Case {
        const char* name;
        // Opens a connection that holds a worker and says how it ended.
        std::function<std::function<std::string()>()> hold;
    };
    const Case cases[] {
        { "no handshake",
            [port] {
                int socket = TlsClient::connectTo(port, std::chrono::seconds(5));
                return [socket] {
                    char byte;
                    // recv returns 0 when the service closed the connection; a timeout after five
                    // seconds returns -1 and counts as "not closed".
                    auto read = ::recv(socket, &byte, 1, 0);
                    ::close(socket);
                    return std::string(read == 0 ? "closed" : "not closed");
                };
            } },
        { "a head that never ends",
            [port] {
                auto client = std::make_shared<TlsClient>(port);
                client->send("GET /echo HTTP/1.1\r\nHost: a\r\n");
                return [client] {
                    auto answer = client->receiveAll();
                    // An empty answer means the connection closed without one; any text, such as
                    // "no answer in time", fails the check.
                    return answer.empty() ? std::string("closed") : answer;
                };
            } },
        { "idle after an answer",
            [port] {
                auto client = std::make_shared<TlsClient>(port);
                client->send("GET /echo HTTP/1.1\r\nHost: a\r\n\r\n");
                return [client] {
                    auto answer = client->receiveAll();
                    // The one 200 answer and then the close are expected; anything else fails the
                    // check.
                    return statuses(answer) == std::vector<int> { 200 } ? std::string("closed") : answer;
                };
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::function<std::string()>> held;
        // Twice as many held connections as workers, so the fresh request below needs the
        // deadlines to free workers.
        for (std::size_t count = 0; count < 2 * limits.workers; ++count)
            held.push_back(c.hold());
        auto answers = exchangeOverTls(port, "GET /echo HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(statuses(answers), std::vector<int> { 200 }) << answers;
        for (auto& ended : held)
            EXPECT_EQ(ended(), "closed");
    }
}

// A stop ends every connection's wait at once, whatever it waits for; the
// deadlines here are far beyond what the stop may take.
TEST(HttpsServiceConnection, StoppingEndsEveryConnectionsWaitAtOnce)
{
    platform::TestEnvironment env;
    const std::chrono::seconds deadline(30);
    ConnectionLimits limits;
    // The chained assignment gives all four deadlines 30 seconds.
    limits.handshake = limits.requestHead = limits.requestBody = limits.keepAlive = deadline;
    testing::RunningService<EchoService> service(limits);
    const int port = service->port();

    // Four connections, each waiting in a different place: before the handshake, partway through a
    // head, 5 of 10 body bytes in, and idle after an answer.
    int silent = TlsClient::connectTo(port, deadline);
    TlsClient head(port, deadline);
    TlsClient body(port, deadline);
    TlsClient idle(port, deadline);
    ASSERT_TRUE(head.send("GET /echo HTTP/1.1\r\nHost: a\r\n"));
    ASSERT_TRUE(body.send("POST /echo HTTP/1.1\r\nHost: a\r\nContent-Length: 10\r\n\r\n01234"));
    ASSERT_TRUE(idle.send("GET /echo HTTP/1.1\r\nHost: a\r\n\r\n"));
    // Accepted after the others, so by its answer their workers have most
    // likely reached their waits; the stop must end them in any state.
    EXPECT_EQ(statuses(exchangeOverTls(port, "GET /echo HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n")),
        std::vector<int> { 200 });

    auto began = std::chrono::steady_clock::now();
    service->stop();
    // The stop must take under a tenth of the deadline, three seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - began, deadline / 10);
    char byte;
    EXPECT_EQ(::recv(silent, &byte, 1, 0), 0) << "the connection without a handshake is closed";
    ::close(silent);
    // Empty rather than "no answer in time": the head and the body were closed without an answer.
    EXPECT_EQ(head.receiveAll(), "");
    EXPECT_EQ(body.receiveAll(), "");
    // The idle client got its 200 before the stop, and the close ends its read.
    EXPECT_EQ(statuses(idle.receiveAll()), std::vector<int> { 200 });
}

// Each deadline covers the whole head or body: a client that sends a byte
// now and then, each in time for a single read, is still cut off.
TEST(HttpsServiceConnection, HeadsAndBodiesSentAPieceAtATimeEndAtTheirDeadline)
{
    platform::TestEnvironment env;
    ConnectionLimits limits;
    limits.requestHead = std::chrono::milliseconds(300);
    limits.requestBody = std::chrono::milliseconds(300);
    testing::RunningService<EchoService> service(limits);
    struct Case {
        const char* name;
        std::string atOnce;
        std::string aPieceAtATime;
    };
    // "G" goes out at once so the head has begun; the rest is 30 bytes of head or 10 of body at
    // 100 ms apart, 3 s or 1 s in all, far past the 300 ms deadline though each gap is shorter.
    const Case cases[] {
        { "head", "G", "ET /echo HTTP/1.1\r\nHost: a\r\n\r\n" },
        { "body", "POST /echo HTTP/1.1\r\nHost: a\r\nContent-Length: 10\r\n\r\n", "0123456789" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TlsClient client(service->port());
        ASSERT_TRUE(client.send(c.atOnce));
        // Empty: the service closed the connection with no answer, and trickle stopped sending.
        EXPECT_EQ(client.trickle(c.aPieceAtATime, std::chrono::milliseconds(100)), "");
    }
}

} // namespace
} // namespace devstack
