/*
 * Checks that the HTTP session refuses plain http addresses, both as the first address and as a
 * redirect target, and that a redirect to another host sheds credentials from headers and body.
 * HttpsOnlyTest scripts redirects on the loopback service and derives plain and other-host
 * addresses from the fixture's https url(). It sends through one session and waits for each
 * completion with await(). Each check then reads the service's request log to learn which requests
 * actually arrived.
 */
#include "LoopbackFixture.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace platform {
namespace {

class HttpsOnlyTest : public LoopbackTest {
protected:
    // The scripted service answers `path` with a redirect to `target`.
    void redirect(const std::string& method, const std::string& path, int status, const std::string& target)
    {
        // Status and target are captured by value because the handler runs after redirect() has
        // returned and its parameters are gone.
        server->on(method, path, [status, target](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_header("Location", target);
            response.set_content("moved", "text/plain");
        });
    }

    std::string plain(const std::string& path) const { return "http" + url(path).substr(5); }
    std::string onLocalhost(const std::string& path) const { return "https://localhost" + url(path).substr(17); }

    // A path starting with "/" is resolved against the service; anything else, such as the output
    // of plain(), is sent as a full address.
    RawResponse send(const std::string& path, HttpMethod method, HttpHeaderList headers,
        std::optional<Parameters> parameters = std::nullopt)
    {
        std::optional<RawResponse> answer;
        session
            .requestWithParameters(path.starts_with("/") ? url(path) : path, method, std::move(parameters),
                UrlEncoding::methodDependent, std::move(headers))
            ->onRawResponse(DispatchQueue::main(), [&](const RawResponse& raw) { answer = raw; });
        // await returns a reference into the local answer, so it is copied into the returned value
        // before answer goes away.
        return await(answer);
    }

    // Yields nothing for a success or for a non-transport error, so comparing with an expected
    // code fails instead of dereferencing null.
    static std::optional<TransportError::Code> transportCode(const RawResponse& raw)
    {
        if (!raw.error || !raw.error->transportError())
            return std::nullopt;
        return raw.error->transportError()->code;
    }

    HttpSession session;
};

TEST_F(HttpsOnlyTest, PlainAddressesFailBeforeAnythingIsSent)
{
    server->reply("GET", "/photo", 200, "jpeg", "image/jpeg");
    auto token = send(plain("/token"), HttpMethod::post(), { { "Accept", "application/json" } },
        Parameters { { "refresh_token", "RT-secret" } });
    EXPECT_EQ(transportCode(token), TransportError::Code::secureConnectionRequired);
    EXPECT_EQ(token.error->kind(), HttpClientError::Kind::transportFailed);
    EXPECT_FALSE(token.response);

    // Pre-filled so the check below can tell whether the refused download touched the file.
    auto destination = env.dataFolder() / "photo.jpg";
    std::ofstream(destination) << "old";
    std::optional<DownloadResponse> photo;
    session
        .downloadToFile(plain("/photo"), destination, HttpMethod::get(), std::nullopt, UrlEncoding::methodDependent,
            { { "Authorization", "Bearer GW" } })
        ->onDownloadResponse(DispatchQueue::main(), [&](const auto& response) { photo = response; });
    await(photo);
    ASSERT_TRUE(photo->error);
    EXPECT_EQ(photo->error->transportError()->code, TransportError::Code::secureConnectionRequired);
    std::stringstream kept;
    kept << std::ifstream(destination).rdbuf();
    EXPECT_EQ(kept.str(), "old");
    // Zero logged requests shows that neither the refresh-token form nor the bearer header reached
    // the service.
    EXPECT_EQ(server.requestLog().count(), 0u);
}

TEST_F(HttpsOnlyTest, RedirectsToPlainAddressesAreRefused)
{
    // Every redirect status is covered, including 303, which would turn the POST into a GET; each
    // must be refused because its target is plain http.
    for (int status : { 301, 302, 303, 307, 308 }) {
        SCOPED_TRACE(status);
        redirect("POST", "/token", status, plain("/token"));
        auto answer = send("/token", HttpMethod::post(), { { "Accept", "application/json" } },
            Parameters { { "refresh_token", "RT-secret" } });
        EXPECT_EQ(transportCode(answer), TransportError::Code::secureConnectionRequired);
    }
}

TEST_F(HttpsOnlyTest, SecretHeadersDoNotFollowARedirectToAnotherHost)
{
    server->on("POST", "/b", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.body, "text/plain");
    });
    // /same stays on the service's own address; /other reaches the same service under the name
    // localhost, which the session treats as another host.
    redirect("POST", "/same", 307, url("/b"));
    redirect("POST", "/other", 308, onLocalhost("/b"));
    const HttpHeaderList headers { { "Authorization", "Bearer GW" }, { "User-Token", "UT" }, { "login-token", "LT" },
        { "X-Trace", "t-1" } };
    // X-Trace is left out: it carries no credential and must survive the cross-host hop.
    const char* secrets[] = { "Authorization", "User-Token", "login-token" };

    auto same = send("/same", HttpMethod::post(), headers, Parameters { { "a", "1" } });
    ASSERT_FALSE(same.error) << same.error->description();
    EXPECT_EQ(same.data, "a=1");
    for (const char* name : secrets)
        EXPECT_TRUE(server.requestLog().last()->header(name)) << name;

    // A 308 keeps method and body, so the echoed "a=1" shows the request was followed even though
    // the secret headers were stripped.
    auto other = send("/other", HttpMethod::post(), headers, Parameters { { "a", "1" } });
    ASSERT_FALSE(other.error) << other.error->description();
    EXPECT_EQ(other.response->url, onLocalhost("/b"));
    EXPECT_EQ(other.data, "a=1");
    auto arrived = server.requestLog().last();
    EXPECT_EQ(arrived->path, "/b");
    EXPECT_EQ(arrived->header("X-Trace"), "t-1");
    for (const char* name : secrets)
        EXPECT_FALSE(arrived->header(name)) << name;
}

// Stripping headers is not enough when the credential sits in the body; a body-keeping redirect to
// another host must fail instead of being followed.
TEST_F(HttpsOnlyTest, ABodyWithACredentialIsNeverSentOnToAnotherHost)
{
    server->on("POST", "/b", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.body, "text/plain");
    });
    redirect("POST", "/same", 307, url("/b"));
    redirect("POST", "/other", 307, onLocalhost("/b"));
    redirect("POST", "/other-permanently", 308, onLocalhost("/b"));
    redirect("POST", "/other-as-get", 303, onLocalhost("/b"));
    // Answers the GET that a 303 makes of the POST.
    server->reply("GET", "/b", 200, "got", "text/plain");

    auto sendJson = [&](const std::string& path, const nlohmann::json& value) {
        std::optional<RawResponse> answer;
        session.requestWithEncodable(url(path), HttpMethod::post(), value, ParameterEncoder::json)
            ->onRawResponse(DispatchQueue::main(), [&](const RawResponse& raw) { answer = raw; });
        return await(answer);
    };
    struct Case {
        const char* name;
        std::function<RawResponse()> send;
        bool followed;
    };
    const Case cases[] {
        { "revocation form, 307",
            [&] {
                return send("/other", HttpMethod::post(), {}, Parameters { { "refreshToken", "RT-secret" } });
            },
            false },
        { "token exchange form, 308",
            [&] {
                return send("/other-permanently", HttpMethod::post(), {},
                    Parameters { { "grant_type", "okta_id_token" }, { "okta_id_token", "eyJ.secret" } });
            },
            false },
        { "nested JSON member",
            [&] {
                // The password is three objects deep, so the credential check must look inside
                // nested JSON, not only at top-level members.
                return sendJson("/other", { { "body", { { "request", { { "password", "pw" } } } } } });
            },
            false },
        { "same host",
            [&] {
                return send("/same", HttpMethod::post(), {}, Parameters { { "refreshToken", "RT-secret" } });
            },
            true },
        { "no credential",
            [&] {
                // A key that merely starts with "refreshToken" is not a credential, so this body
                // may follow the redirect to another host.
                return send("/other", HttpMethod::post(), {}, Parameters { { "refreshTokenCount", "1" } });
            },
            true },
        { "body dropped by a 303",
            [&] {
                // The 303 drops the body, so nothing secret travels and following is allowed even
                // across hosts.
                return send("/other-as-get", HttpMethod::post(), {}, Parameters { { "refreshToken", "RT-secret" } });
            },
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto before = server.requestLog().count();
        auto answer = c.send();
        if (c.followed) {
            EXPECT_FALSE(answer.error) << answer.error->description();
            // Followed means two log entries: the redirecting request and the one at its target.
            EXPECT_EQ(server.requestLog().count(), before + 2);
            continue;
        }
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(answer.error->kind(), HttpClientError::Kind::transportFailed);
        EXPECT_NE(answer.error->description().find("would send the request's credential on"), std::string::npos)
            << answer.error->description();
        // Refused means one entry: the target never received the body.
        EXPECT_EQ(server.requestLog().count(), before + 1) << "only the first request arrived";
    }
}

TEST_F(HttpsOnlyTest, DownloadAfterARedirectHoldsOnlyTheFinalBody)
{
    server->reply("GET", "/photo", 200, "jpeg", "image/jpeg");
    redirect("GET", "/old-photo", 302, url("/photo"));
    auto destination = env.dataFolder() / "photo.jpg";
    std::optional<DownloadResponse> photo;
    session.downloadToFile(url("/old-photo"), destination)
        ->onDownloadResponse(DispatchQueue::main(), [&](const auto& response) { photo = response; });
    await(photo);
    ASSERT_FALSE(photo->error) << photo->error->description();
    std::stringstream body;
    body << std::ifstream(destination).rdbuf();
    // The file holds only the target's body, none of the "moved" text the redirect answered with.
    EXPECT_EQ(body.str(), "jpeg");
}

} // namespace
} // namespace platform
