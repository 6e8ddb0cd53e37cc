#include "devstack/server/HttpsService.h"
#include "devstack/server/testing/InProcessServer.h"
#include "devstack/server/testing/RunningService.h"

#include "platform/foundation/testing/TestEnvironment.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace devstack {
namespace {

// Answers POST and GET "/echo" with the size of the body and the parameters it saw.
class EchoService final : public HttpsService {
public:
    EchoService() : HttpsService("echo") { }
    int handled = 0;

protected:
    void installRoutes(httplib::Server& server) override
    {
        auto echo = [this](const httplib::Request& request, httplib::Response& response) {
            ++handled;
            std::string params;
            for (const auto& [name, value] : request.params)
                params += name + "=" + value + ";";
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
    static const std::regex statusLine("HTTP/1\\.1 (\\d{3}) ");
    for (std::sregex_iterator it(bytes.begin(), bytes.end(), statusLine), end; it != end; ++it)
        found.push_back(std::stoi((*it)[1].str()));
    return found;
}

std::string post(const std::string& body, const std::string& contentType = "text/plain")
{
    return "POST /echo HTTP/1.1\r\nHost: a\r\nContent-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size())
        + "\r\n\r\n" + body;
}

const std::string kFollowUp = "GET /echo?next=1 HTTP/1.1\r\nHost: a\r\n\r\n";

class HttpsServiceTest : public ::testing::Test {
protected:
    EchoService service;
    testing::InProcessServer server { service };
};

TEST_F(HttpsServiceTest, BodiesUpToTheBoundAreHandledAndLongerOnesAnswered413AndSkipped)
{
    std::string atBound(HttpsService::maxRequestBodyBytes, 'a');
    auto answers = server.answer(post(atBound) + post(atBound + "a") + kFollowUp);
    EXPECT_EQ(statuses(answers), (std::vector<int> { 200, 413, 200 })) << "the long body is skipped, the connection goes on";
    EXPECT_EQ(service.handled, 2);
    EXPECT_NE(answers.find("\"payload_too_large\""), std::string::npos);
    EXPECT_EQ(service.requestLog().count(), 3u);
}

TEST_F(HttpsServiceTest, ParametersAndBodiesThatAreNotUtf8AreAnswered400)
{
    struct Case {
        const char* name;
        std::string request;
    };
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
    EXPECT_EQ(service.handled, 4) << "only the follow-ups";

    auto answers = server.answer(post("name=%ED%95%9C%EA%B8%80", "application/x-www-form-urlencoded"));
    EXPECT_NE(answers.find("name=\xED\x95\x9C\xEA\xB8\x80;"), std::string::npos) << answers;
}

// Sends `bytes` over one TLS connection to 127.0.0.1:`port` and returns all
// that comes back until the service closes the connection.
std::string exchangeOverTls(int port, const std::string& bytes)
{
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    std::unique_ptr<BIO, decltype(&BIO_free_all)> connection(BIO_new_ssl_connect(context.get()), BIO_free_all);
    BIO_set_conn_hostname(connection.get(), ("127.0.0.1:" + std::to_string(port)).c_str());
    if (BIO_do_connect(connection.get()) != 1 || BIO_write(connection.get(), bytes.data(), static_cast<int>(bytes.size())) != static_cast<int>(bytes.size()))
        return "not sent";
    std::string answer;
    char buffer[4096];
    for (int count; (count = BIO_read(connection.get(), buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(count));
    return answer;
}

TEST(HttpsServiceConnection, BodiesWithoutALengthAreRefusedAndTheConnectionEnds)
{
    platform::TestEnvironment env;
    testing::RunningService<EchoService> service;
    struct Case {
        const char* name;
        std::string request;
    };
    const Case cases[] {
        { "chunked", "POST /echo HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n" },
        { "chunked beside a length", "POST /echo HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n" },
        { "up to the end of the connection", "POST /echo HTTP/1.1\r\nHost: a\r\n\r\nabc" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answers = exchangeOverTls(service->port(), c.request + kFollowUp);
        EXPECT_EQ(statuses(answers), std::vector<int> { 411 }) << answers;
        EXPECT_NE(answers.find("Connection: close"), std::string::npos);
        EXPECT_NE(answers.find("\"length_required\""), std::string::npos);
    }
    EXPECT_EQ(service->handled, 0);
}

} // namespace
} // namespace devstack
