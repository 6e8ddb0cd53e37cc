#include "SigninBackendFixture.h"

#include "TOLVEN/signin/BackendServices.h"

#include "platform/oidc/BrowserSignIn.h"
#include "platform/oidc/CredentialStore.h"
#include "platform/web/headless/HeadlessWebAuthenticationSession.h"

#include <thread>

namespace tolven {
namespace {

using std::chrono::seconds;

class TokenManagerTest : public SigninBackendTest {
protected:
    GatewayTokenResult token()
    {
        std::optional<GatewayTokenResult> result;
        TokenManager::shared().withValidGatewayToken([&](const GatewayTokenResult& value) { result = value; });
        return await(result);
    }

    std::optional<platform::DataResponse<std::string>> notices()
    {
        std::optional<platform::DataResponse<std::string>> answer;
        backend::noticeList(URLList())->onDataResponse(
            platform::DispatchQueue::main(), [&](const auto& response) { answer = response; });
        await(answer);
        return answer;
    }

    // Signs the employee in at the identity provider through its pages and
    // hands the stored credential over, as the sign-in screen does.
    std::shared_ptr<platform::Credential> signInAtTheIdentityProvider()
    {
        platform::WebAuthenticationSession::setFactory(
            platform::HeadlessWebAuthenticationSession::factory({ kimEmail, "Tolven!2024" }));
        platform::BrowserSignIn signIn({ identity->issuer(), TokenManager::clientID,
            "openid profile email offline_access", devstack::IdentityProvider::defaultRedirectUri, "" });
        std::optional<platform::OidcResult<platform::Token>> result;
        signIn.browserSignIn([&](const platform::OidcResult<platform::Token>& outcome) { result = outcome; });
        await(result);
        platform::WebAuthenticationSession::setFactory({});
        if (!*result) {
            ADD_FAILURE() << result->error().description;
            return nullptr;
        }
        auto credential = platform::CredentialStore::shared().storeCredential(result->value());
        platform::UserDefaults::standard().setString("refreshToken", result->value().refreshToken.value_or(""));
        TokenManager::shared().setCredential(credential);
        AppSession::shared().appToken = thisDevice;
        return credential;
    }

    // The phone slept: the calendar moved on, but no timer ran meanwhile.
    void sleepFor(std::chrono::seconds duration) { env.manualClock().setNow(env.manualClock().now() + duration); }

    std::vector<devstack::RecordedRequest> refreshGrants()
    {
        auto requests = identityRequests("/oauth2/v1/token");
        std::erase_if(requests, [](const auto& request) { return request.param("grant_type") != "refresh_token"; });
        return requests;
    }
};

TEST_F(TokenManagerTest, ACredentialDueForRefreshIsRenewedBeforeItsIdTokenIsExchanged)
{
    auto credential = signInAtTheIdentityProvider();
    ASSERT_TRUE(credential);
    auto firstIdToken = *credential->token().idToken;
    auto first = std::get<std::string>(token());
    EXPECT_EQ(gatewayRequests(exchangePath).at(0).param("okta_id_token"), firstIdToken);
    EXPECT_TRUE(refreshGrants().empty());

    // 50 s before the identity token's end: within the refresh's grace
    // interval, and the gateway token has gone stale.
    sleepFor(seconds(3550));
    auto second = std::get<std::string>(token());
    EXPECT_NE(second, first);
    ASSERT_EQ(refreshGrants().size(), 1u);
    auto renewed = credential->token();
    EXPECT_NE(*renewed.idToken, firstIdToken);
    ASSERT_EQ(gatewayRequests(exchangePath).size(), 2u);
    EXPECT_EQ(gatewayRequests(exchangePath).at(1).param("okta_id_token"), renewed.idToken);
    // The provider rotated the refresh token; the copy the next launch signs in with follows.
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("refreshToken"), renewed.refreshToken);
    EXPECT_TRUE(identity->isRefreshTokenActive(*renewed.refreshToken));
}

TEST_F(TokenManagerTest, ARevokedRefreshTokenFailsTheRequestWithoutAnExchangeOrARetry)
{
    auto credential = signInAtTheIdentityProvider();
    ASSERT_TRUE(credential);
    EXPECT_TRUE(std::holds_alternative<std::string>(token()));
    std::optional<int> status;
    platform::defaultHttpSession()
        .requestWithParameters(identity.url(identityRevokePath), platform::HttpMethod::post(),
            platform::Parameters {
                { "token", *credential->token().refreshToken }, { "client_id", TokenManager::clientID } })
        ->onRawResponse(platform::DispatchQueue::main(),
            [&](const platform::RawResponse& raw) { status = raw.response ? raw.response->statusCode : -1; });
    EXPECT_EQ(await(status), 200);

    sleepFor(seconds(3600));
    auto result = token();
    ASSERT_TRUE(std::holds_alternative<platform::DomainError>(result));
    EXPECT_EQ(std::get<platform::DomainError>(result).domain, "OidcError");
    EXPECT_EQ(std::get<platform::DomainError>(result).code, static_cast<long>(platform::OidcError::Code::serverError));

    std::optional<platform::RetryDecision> decision;
    TokenManager::shared().refreshForRetry([&](platform::RetryDecision value) { decision = value; });
    EXPECT_EQ(await(decision), platform::RetryDecision::doNotRetry);
    auto answer = notices();
    EXPECT_EQ(answer->result.error().kind(), platform::HttpClientError::Kind::adaptationFailed);
    EXPECT_EQ(gatewayRequests(exchangePath).size(), 1u);
    EXPECT_EQ(gatewayRequests(noticePath).size(), 0u);
    EXPECT_EQ(refreshGrants().size(), 3u);
}

TEST_F(TokenManagerTest, CachedTokenIsStaleFromSixtySecondsBeforeExpiry)
{
    signIn();
    auto first = std::get<std::string>(token());
    auto expiry = TokenManager::shared().gatewayTokenExpiry();
    ASSERT_TRUE(expiry);
    EXPECT_EQ(*expiry, env.manualClock().now() + seconds(3600));

    env.fastForwardBy(seconds(3539));
    EXPECT_EQ(std::get<std::string>(token()), first);
    EXPECT_EQ(gatewayRequests(exchangePath).size(), 1u);

    env.fastForwardBy(seconds(1));
    auto second = std::get<std::string>(token());
    EXPECT_NE(second, first);
    EXPECT_EQ(gatewayRequests(exchangePath).size(), 2u);
}

TEST_F(TokenManagerTest, ExchangeSendsTheBasicCredentialAndTheIdTokenAsAForm)
{
    signIn();
    token();
    auto exchange = gatewayRequests(exchangePath).at(0);
    EXPECT_EQ(exchange.method, "POST");
    EXPECT_EQ(exchange.header("Authorization"), "Basic MG9hMWJyYW50d2lja3RvbHZlbjE6MG9hMWJyYW50d2lja3RvbHZlbjE=");
    EXPECT_EQ(exchange.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(exchange.body.rfind("grant_type=okta_id_token&okta_id_token=", 0), 0u);
    EXPECT_EQ(exchange.param("okta_id_token"), TokenManager::shared().credential()->token().idToken);
}

TEST_F(TokenManagerTest, ExpiresInIsANumberOrASignedDigitText)
{
    struct Case {
        int status;
        const char* body;
        bool accepted;
    };
    const Case cases[] = {
        { 200, R"({"token_type":"Bearer","access_token":"AAAA1111","expires_in":3600})", true },
        { 200, R"({"token_type":"Bearer","access_token":"AAAA1111","expires_in":"3600"})", true },
        { 200,
            R"({"token_type":"Bearer","access_token":"AAAA1111","expires_in":"+3600","refresh_token_expires_in":"abc"})",
            true },
        { 200, R"({"token_type":"Bearer","access_token":"AAAA1111","expires_in":""})", false },
        { 200, R"({"token_type":"Bearer","access_token":"AAAA1111","expires_in":" 3600"})", false },
        { 200, R"({"token_type":"Bearer","access_token":"AAAA1111","expires_in":"3600.5"})", false },
        { 200, R"({"access_token":"AAAA1111","expires_in":3600})", false },
        { 400, R"({"error":"invalid_grant","access_token":"SECRET-in-error-body"})", false },
    };
    signIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        testing::resetSigninSharedState();
        signIn();
        gateway->faults().set(exchangePath, devstack::EndpointFault::reply(c.status, c.body));
        auto result = token();
        if (c.accepted) {
            EXPECT_EQ(std::get<std::string>(result), "AAAA1111");
            EXPECT_EQ(TokenManager::shared().gatewayTokenExpiry(), env.manualClock().now() + seconds(3600));
        } else {
            ASSERT_TRUE(std::holds_alternative<platform::DomainError>(result));
            EXPECT_FALSE(TokenManager::shared().currentGatewayToken());
            EXPECT_TRUE(consoleContains("Apigee exchange error body: {"));
        }
    }
    EXPECT_TRUE(consoleHas(R"(Apigee exchange error body: {"error":"invalid_grant","access_token":"SECR…"})"));
    auto refused = consoleLines();
    EXPECT_TRUE(std::none_of(refused.begin(), refused.end(),
        [](const std::string& line) { return line.find("SECRET-in") != std::string::npos; }));
}

TEST_F(TokenManagerTest, AnAbsurdLifetimeIsCappedInsteadOfOverflowingTheClock)
{
    signIn();
    gateway->faults().set(exchangePath,
        devstack::EndpointFault::reply(
            200, R"({"token_type":"Bearer","access_token":"AAAA1111","expires_in":9223372036854775807})"));
    EXPECT_EQ(std::get<std::string>(token()), "AAAA1111");
    EXPECT_EQ(TokenManager::shared().gatewayTokenExpiry(), env.manualClock().now() + seconds(10LL * 365 * 24 * 3600));
}

TEST_F(TokenManagerTest, TwoRequestsWithoutATokenMakeTwoExchangesAndTwoReports)
{
    signIn();
    loadEmployee();
    std::optional<bool> first, second;
    backend::noticeList(URLList())->onDataResponse(
        platform::DispatchQueue::main(), [&](const auto& r) { first = r.result.isSuccess(); });
    backend::noticeList(URLList())->onDataResponse(
        platform::DispatchQueue::main(), [&](const auto& r) { second = r.result.isSuccess(); });
    EXPECT_TRUE(await(first));
    EXPECT_TRUE(await(second));
    waitFor([&] { return gatewayRequests(setKeyPath).size() == 2; });
    settle();

    auto exchanges = gatewayRequests(exchangePath);
    auto reports = gatewayRequests(setKeyPath);
    ASSERT_EQ(exchanges.size(), 2u);
    ASSERT_EQ(reports.size(), 2u);
    // Each report carries this phone's key with one of the two new tokens.
    std::set<std::string> reported;
    for (const auto& report : reports) {
        auto key = report.param("refreshToken").value_or("");
        EXPECT_EQ(key.rfind(std::string(thisDevice) + " " + thisRefreshToken + " ", 0), 0u) << key;
        reported.insert(key.substr(key.rfind(' ') + 1));
    }
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_TRUE(reported.count(*TokenManager::shared().currentGatewayToken()));
}

TEST_F(TokenManagerTest, WithoutACredentialRequestsFailAtOnceAndAreNotRetried)
{
    auto result = token();
    ASSERT_TRUE(std::holds_alternative<platform::DomainError>(result));
    EXPECT_EQ(
        std::get<platform::DomainError>(result), (platform::DomainError { "TokenManager", -1, "idToken is nil" }));

    auto answer = notices();
    ASSERT_FALSE(answer->result.isSuccess());
    EXPECT_EQ(answer->result.error().kind(), platform::HttpClientError::Kind::adaptationFailed);
    EXPECT_EQ(answer->result.error().underlyingError()->code, -1);
    EXPECT_EQ(gateway.requestLog().count(), 0u);

    std::optional<platform::RetryDecision> decision;
    TokenManager::shared().refreshForRetry([&](platform::RetryDecision value) { decision = value; });
    EXPECT_EQ(decision, platform::RetryDecision::doNotRetry);
}

TEST_F(TokenManagerTest, ACredentialWithoutIdTokenFailsWithTheSameError)
{
    platform::Token token;
    token.id = "no-id-token";
    token.accessToken = "AT";
    TokenManager::shared().setCredential(std::make_shared<platform::Credential>(token));
    auto result = this->token();
    EXPECT_EQ(std::get<platform::DomainError>(result).code, -1);
    EXPECT_EQ(gateway.requestLog().count(), 0u);
}

// Each completion asks the token manager again from another thread and waits
// for the answer. A completion run with the token manager's lock held would
// wait there for ever.
TEST_F(TokenManagerTest, ACompletionMayCallBackInFromAnotherThread)
{
    auto askFromAnotherThread = [] {
        std::optional<std::string> seen;
        std::thread([&] { seen = TokenManager::shared().currentGatewayToken(); }).join();
        return seen;
    };
    auto noIdToken = [] {
        platform::Token token;
        token.id = "no-id-token";
        TokenManager::shared().setCredential(std::make_shared<platform::Credential>(token));
    };
    struct Case {
        const char* road;
        std::function<void()> prepare;
        bool succeeds;
    };
    const Case cases[] = {
        { "after an exchange", [this] { signIn(); }, true },
        { "with the cached token",
            [this] {
                signIn();
                token();
            },
            true },
        { "without a credential", [] {}, false },
        { "without an ID token, decided while the renewal starts", noIdToken, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        testing::resetSigninSharedState();
        c.prepare();
        std::optional<std::optional<std::string>> seen;
        std::optional<platform::RetryDecision> decision;
        TokenManager::shared().withValidGatewayToken([&](const GatewayTokenResult&) { seen = askFromAnotherThread(); });
        TokenManager::shared().refreshForRetry([&](platform::RetryDecision value) {
            askFromAnotherThread();
            decision = value;
        });
        await(seen);
        await(decision);
        EXPECT_EQ(seen->has_value(), c.succeeds);
        EXPECT_EQ(*decision, c.succeeds ? platform::RetryDecision::retry : platform::RetryDecision::doNotRetry);
        settle();
    }
}

// A token living 60 s or less is never valid by the 60 s margin; it still
// serves the request that asked for it and the report that follows, so one
// request costs one exchange and one report, and the next exchange waits
// until the token has been in use for a while.
TEST_F(TokenManagerTest, ShortLivedTokensLeadToABoundedNumberOfExchanges)
{
    gateway->setTokenLifetime(seconds(30));
    signIn();
    loadEmployee();
    EXPECT_TRUE(notices()->result.isSuccess());
    waitFor([&] { return gatewayRequests(setKeyPath).size() == 1; });
    settle();
    EXPECT_EQ(gatewayRequests(exchangePath).size(), 1u);
    EXPECT_EQ(gatewayRequests(setKeyPath).size(), 1u);

    env.fastForwardBy(TokenManager::minimumUsablePeriod - seconds(1));
    EXPECT_TRUE(notices()->result.isSuccess());
    EXPECT_EQ(gatewayRequests(exchangePath).size(), 1u);

    env.fastForwardBy(seconds(1));
    EXPECT_TRUE(notices()->result.isSuccess());
    waitFor([&] { return gatewayRequests(setKeyPath).size() == 2; });
    settle();
    EXPECT_EQ(gatewayRequests(exchangePath).size(), 2u);
    EXPECT_EQ(gatewayRequests(setKeyPath).size(), 2u);
}

TEST_F(TokenManagerTest, AlreadyExpiredTokensEndInBoundedFailures)
{
    gateway->setTokenLifetime(seconds(0));
    signIn();
    loadEmployee();
    auto answer = notices();
    ASSERT_FALSE(answer->result.isSuccess());
    EXPECT_EQ(answer->response->statusCode, 401);
    settle();
    EXPECT_EQ(gatewayRequests(exchangePath).size(), 1u);
    // The request and its report: each sent once and retried twice.
    EXPECT_EQ(gatewayRequests(noticePath).size(), 3u);
    EXPECT_EQ(gatewayRequests(setKeyPath).size(), 3u);
}

} // namespace
} // namespace tolven
