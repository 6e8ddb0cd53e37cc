/*
 * Runs the application's OIDC sign-in, refresh, restore and revocation paths against a Node.js
 * peer that serves several differently configured providers. Each Shape gets its own instance of
 * every test. A single Peer is built on the first SetUp. It spawns the peer with freshly made
 * development certificates and reads back each shape's issuer URL. When node is absent it records
 * a skip reason; any other problem is recorded as a failure. SetUp points the HTTP stack at that
 * authority and installs ProviderPagesSession as the browser, which fills the provider's login and
 * consent pages and counts them in the shared PagesSeen. Each helper starts an asynchronous call,
 * then pumps the TestEnvironment until its callback has stored an answer.
 */
#include "PeerProcess.h"
#include "ProviderPagesSession.h"

#include "devstack/server/DevCertificates.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/net/CertificateAuthorities.h"
#include "platform/net/HttpSession.h"
#include "platform/oidc/BrowserSignIn.h"
#include "platform/oidc/CredentialStore.h"
#include "platform/oidc/Jwt.h"
#include "platform/oidc/ProviderClock.h"
#include "platform/testing/Seams.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

using namespace platform;
using platform::interop::PeerProcess;
using platform::interop::ProviderPagesSession;

namespace {

// Given to the peer at launch and used in every OidcConfiguration here, so the peer's registered
// client matches the application's requests.
constexpr const char* clientId = "0oa1brantwicktolven1";
constexpr const char* redirectUri = "com.brantwick.tolven:/callback";
// Typed into the login form by ProviderPagesSession, then expected back as the ID token's sub and
// as the UserInfo email.
constexpr const char* login = "kim.minsu@brantwick.com";

// How the peer's providers differ (see peer.mjs).
struct Shape {
    // Key into the peer's issuer map, and the suffix of each test instance's name.
    const char* name;
    // A rotating provider hands out a new refresh token on each refresh and then refuses the old
    // one. A steady provider returns the same refresh token.
    bool rotatesRefreshTokens;
    // When false, a refresh brings no new ID token and the earlier one is kept.
    bool idTokenOnRefresh;
    // Whether the issuer URL ends in '/'. This decides how the UserInfo path is joined to it.
    bool trailingSlash;
    bool emailInIdToken;
};
// Each entry becomes one instantiation of every TEST_P. Every name must be a key the peer reports,
// or issuer() is empty.
const Shape shapes[] = {
    { "rotating", true, true, false, true },
    { "steady", false, false, true, false },
    { "rotatingBare", true, false, false, true },
};

// One peer for the whole program, with the authority made at its start;
// stopped, and its certificates removed, when the program ends.
struct Peer {
    std::filesystem::path folder;
    std::filesystem::path caFile;
    std::unique_ptr<PeerProcess> process;
    std::string skipReason;
    std::string failure;

    // When the constructor gives up, it leaves one of skipReason or failure set and process null.
    // A missing node only skips. A peer folder without its installed dependency, no temporary
    // folder, or a throw from the certificates or the spawn all count as failures.
    Peer()
    {
        auto node = PeerProcess::findNode();
        if (!node) {
            skipReason
                = "Node.js (node) is not installed: the interoperability tests against oidc-provider are skipped.";
            return;
        }
        // The macro gives the folder that holds peer.mjs and its node_modules; the child process
        // is started there.
        std::filesystem::path peerFolder = TOLVEN_INTEROP_PEER_FOLDER;
        if (!std::filesystem::exists(peerFolder / "node_modules" / "oidc-provider" / "package.json")) {
            failure = "oidc-provider is not installed in " + peerFolder.string() + ": run scripts/setup-deps.";
            return;
        }
        // mkdtemp replaces the XXXXXX in place, so after success pattern holds the name of the
        // created folder.
        char pattern[] = "/tmp/tolven-oidc-interop-XXXXXX";
        if (!::mkdtemp(pattern)) {
            failure = "no temporary folder for the peer's certificates";
            return;
        }
        folder = pattern;
        try {
            auto certificates = devstack::DevCertificates::ensure(folder);
            caFile = certificates.caFile;
            process = std::make_unique<PeerProcess>(*node, peerFolder,
                PeerProcess::Arguments {
                    certificates.certificateFile, certificates.privateKeyFile, clientId, redirectUri });
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    // Stops the peer before deleting the folder that holds its certificate and key. Removal errors
    // are ignored, and nothing is removed if mkdtemp never succeeded.
    ~Peer()
    {
        process.reset();
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
};

// A function-local static: built on the first SetUp, shared by every test of every shape,
// destroyed at program exit.
Peer& peer()
{
    static Peer shared;
    return shared;
}

class InteropTest : public ::testing::TestWithParam<Shape> {
protected:
    // Skip and failure are checked before anything else because process is null in both cases. The
    // factory makes every browser sign-in in this test use a ProviderPagesSession bound to this
    // fixture's own seen counters.
    void SetUp() override
    {
        auto& shared = peer();
        if (!shared.skipReason.empty())
            GTEST_SKIP() << shared.skipReason;
        ASSERT_TRUE(shared.failure.empty()) << shared.failure;
        setExtraCertificateAuthorityFile(shared.caFile);
        resetProviderClockForTesting();
        WebAuthenticationSession::setFactory(ProviderPagesSession::factory(login, seen));
    }
    // Clears the factory so no later test gets a session that still holds this fixture's counters.
    void TearDown() override
    {
        WebAuthenticationSession::setFactory({});
        resetProviderClockForTesting();
    }

    const Shape& shape() const { return GetParam(); }
    // Empty if the peer did not report this shape.
    std::string issuer() const { return peer().process->issuer(shape().name); }

    OidcConfiguration configuration() const
    {
        return { issuer(), clientId, "openid profile email offline_access", redirectUri, "" };
    }

    // On failure it records a test failure and returns a default Token. Callers then assert on its
    // fields instead of reading a missing value.
    Token signIn()
    {
        BrowserSignIn signIn(configuration());
        std::optional<OidcResult<Token>> result;
        // The callback writes into the local result, so runUntil must see it set before this frame
        // returns. A timeout leaves it empty and is reported as "no answer".
        signIn.browserSignIn([&](const OidcResult<Token>& outcome) { result = outcome; });
        EXPECT_TRUE(env.runUntil([&] { return result.has_value(); }));
        if (!result || !*result) {
            ADD_FAILURE() << (result ? result->error().description : "no answer");
            return {};
        }
        return result->value();
    }

    OidcResult<Token> restore(const std::string& refreshToken)
    {
        std::optional<OidcResult<Token>> result;
        OAuth2Client::forConfiguration(configuration())
            ->restoreTokenFromRefreshToken(refreshToken, [&](const OidcResult<Token>& outcome) { result = outcome; });
        EXPECT_TRUE(env.runUntil([&] { return result.has_value(); }));
        // A timeout becomes a cancelled OidcError, so callers can still read error() and
        // oauthError.
        return result ? *result : OidcResult<Token>(OidcError { OidcError::Code::cancelled, "no answer", {} });
    }

    std::optional<OidcError> refresh(Credential& credential)
    {
        // Nested optional: the outer one tells whether the callback ran, the inner one holds its
        // error and is empty on success.
        std::optional<std::optional<OidcError>> outcome;
        credential.refresh([&](const std::optional<OidcError>& error) { outcome = error; });
        EXPECT_TRUE(env.runUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(OidcError { OidcError::Code::cancelled, "no answer", {} });
    }

    OpenIdConfiguration discovered()
    {
        std::optional<OidcResult<OpenIdConfiguration>> document;
        OAuth2Client::forConfiguration(configuration())->openIdConfiguration([&](const auto& result) {
            document = result;
        });
        EXPECT_TRUE(env.runUntil([&] { return document.has_value(); }));
        return document && *document ? document->value() : OpenIdConfiguration {};
    }

    // A request of the HTTP client's default session: its status and JSON body.
    std::pair<int, nlohmann::json> send(
        const std::string& url, HttpMethod method, std::optional<Parameters> parameters, HttpHeaderList headers = {})
    {
        std::optional<std::pair<int, nlohmann::json>> answer;
        defaultHttpSession()
            .requestWithParameters(url, method, std::move(parameters), UrlEncoding::methodDependent, std::move(headers))
            ->onRawResponse(DispatchQueue::main(), [&](const RawResponse& raw) {
                // Status -1 means no HTTP response arrived. A body that is not JSON parses to a
                // discarded value instead of throwing, because exceptions are turned off in this
                // parse call.
                answer.emplace(raw.response ? raw.response->statusCode : -1,
                    nlohmann::json::parse(raw.data.value_or(""), nullptr, false));
            });
        EXPECT_TRUE(env.runUntil([&] { return answer.has_value(); }));
        return answer.value_or(std::pair<int, nlohmann::json> { -1, nullptr });
    }

    TestEnvironment env;
    // Shared with the session factory, so the counts outlive each session and the test can read
    // them afterwards.
    std::shared_ptr<ProviderPagesSession::PagesSeen> seen = std::make_shared<ProviderPagesSession::PagesSeen>();
};

TEST_P(InteropTest, SignsInThroughTheProvidersLoginAndConsentPages)
{
    auto token = signIn();
    ASSERT_FALSE(token.accessToken.empty());
    EXPECT_EQ(seen->login, 1);
    EXPECT_EQ(seen->consent, 1);
    ASSERT_TRUE(token.refreshToken && token.idToken);
    EXPECT_EQ(issuer().ends_with('/'), shape().trailingSlash);
    auto claims = decodeJwtClaims(*token.idToken);
    EXPECT_EQ(claims["iss"], issuer());
    EXPECT_EQ(claims["sub"], login);
    // offline_access needs prompt=consent at this provider, which the
    // application does not send: the refresh token comes without it.
    EXPECT_EQ(token.scope.find("offline_access"), std::string::npos) << token.scope;
    EXPECT_FALSE(isTokenExpired(token));

    // The application reads the e-mail address from the ID token only; a
    // provider that keeps it for UserInfo gives it there.
    EXPECT_EQ(claims.contains("email"), shape().emailInIdToken);
    // Joining "me" after a trailing slash, or "/me" otherwise, gives exactly one slash either way.
    auto userInfo = send(issuer() + (shape().trailingSlash ? "me" : "/me"), HttpMethod::get(), std::nullopt,
        { { "Authorization", "Bearer " + token.accessToken } });
    EXPECT_EQ(userInfo.first, 200);
    EXPECT_EQ(userInfo.second["email"], login);
}

TEST_P(InteropTest, RefreshesKeepTheTokenUsableAndTheStoredCopyCurrent)
{
    auto first = signIn();
    ASSERT_TRUE(first.refreshToken);
    auto credential = CredentialStore::shared().storeCredential(first);
    // The stored copy under "refreshToken" is what the loop expects to follow each refresh.
    UserDefaults::standard().setString("refreshToken", *first.refreshToken);

    // Two rounds, so that for a rotating provider a token obtained by refresh is itself used for a
    // refresh once more.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto before = credential->token();
        auto error = refresh(*credential);
        ASSERT_FALSE(error) << error->description;
        auto after = credential->token();
        EXPECT_NE(after.accessToken, before.accessToken);
        ASSERT_TRUE(after.idToken);
        if (!shape().idTokenOnRefresh) {
            EXPECT_EQ(after.idToken, before.idToken);
        }
        // The tokens must differ exactly when the shape rotates: a steady provider returns the
        // same refresh token every time.
        EXPECT_EQ(after.refreshToken != before.refreshToken, shape().rotatesRefreshTokens);
        EXPECT_EQ(UserDefaults::standard().stringForKey("refreshToken"), after.refreshToken);
        EXPECT_EQ(after.scope, first.scope);
    }

    // A refresh that asks for more than was granted is refused as a whole.
    auto widened = credential->token();
    // Requests the full configured scopes, which include offline_access, a scope the first test
    // shows was not granted.
    widened.scope = configuration().scopes;
    std::optional<OidcResult<Token>> refused;
    OAuth2Client::forConfiguration(configuration())->refresh(widened, [&](const OidcResult<Token>& outcome) {
        refused = outcome;
    });
    ASSERT_TRUE(env.runUntil([&] { return refused.has_value(); }));
    ASSERT_FALSE(*refused);
    EXPECT_EQ(refused->error().oauthError, "invalid_scope");

    // The next launch restores from the stored copy, sending no scope.
    auto restored = restore(*UserDefaults::standard().stringForKey("refreshToken"));
    ASSERT_TRUE(restored) << restored.error().description;
    EXPECT_FALSE(restored.value().accessToken.empty());

    // A rotating provider takes the first refresh token back for a stolen one.
    if (shape().rotatesRefreshTokens) {
        // For a rotating provider the first token has already been replaced twice, so using it
        // again must be refused.
        auto reused = restore(*first.refreshToken);
        ASSERT_FALSE(reused);
        EXPECT_EQ(reused.error().oauthError, "invalid_grant");
    }
}

TEST_P(InteropTest, RevocationAtTheDiscoveredEndpointEndsTheRefreshToken)
{
    auto token = signIn();
    ASSERT_TRUE(token.refreshToken);
    auto endpoint = discovered().revocationEndpoint;
    ASSERT_TRUE(endpoint.starts_with("https://")) << endpoint;
    // A form POST of the refresh token with its type hint and the public client id. No client
    // secret is sent.
    auto answer = send(endpoint, HttpMethod::post(),
        Parameters {
            { "token", *token.refreshToken }, { "token_type_hint", "refresh_token" }, { "client_id", clientId } });
    EXPECT_EQ(answer.first, 200);
    // After revocation, restoring from the same refresh token must fail with invalid_grant.
    auto refused = restore(*token.refreshToken);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().oauthError, "invalid_grant");
}

// Instance names come from Shape::name, e.g.
// Shapes/InteropTest.SignsInThroughTheProvidersLoginAndConsentPages/rotating.
INSTANTIATE_TEST_SUITE_P(
    Shapes, InteropTest, ::testing::ValuesIn(shapes), [](const auto& info) { return std::string(info.param.name); });

} // namespace
