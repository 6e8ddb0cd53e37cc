/*
 * Tests CheckBeforeLogin, the shared object that reads the user's device key from the gateway,
 * compares it with this phone, writes this phone's key and revokes tokens. The key is
 * space-separated text holding a device id, a refresh token and a gateway token. The fixture puts
 * the shared singletons into a signed-in state with a cached gateway token and a loaded employee
 * record, then clears the request log. check() turns checkGetLogin's callback into a plain bool.
 * localKey builds the key this phone should write, and serverFields reads the three parts the last
 * read stored. Because CheckBeforeLogin::shared() outlives each case, rows reset its fields or the
 * gateway faults before running.
 */
#include "SigninBackendFixture.h"

#include "TOLVEN/signin/APISession.h"
#include "TOLVEN/signin/CheckBeforeLogin.h"

namespace tolven {
namespace {

class CheckBeforeLoginTest : public SigninBackendTest {
protected:
    // Signed in, with a cached gateway token and the employee record loaded.
    void signInWithToken()
    {
        signIn();
        std::optional<GatewayTokenResult> token;
        // Fetching a token here fills currentGatewayToken, which localKey and the Authorization
        // checks read later.
        TokenManager::shared().withValidGatewayToken([&](const GatewayTokenResult& value) { token = value; });
        await(token);
        loadEmployee();
        settle();
        // Clearing the log last means the tests see only the requests they cause themselves, not
        // those made during sign-in.
        gateway.requestLog().clear();
    }

    bool check()
    {
        std::optional<bool> registered;
        // The user token comes from AppSession and the session from the fixture's apiSession. The
        // callback's bool tells whether the server key belongs to this phone.
        CheckBeforeLogin::shared().checkGetLogin(
            AppSession::shared().userToken, apiSession(), [&](bool value) { registered = value; });
        return await(registered);
    }

    std::string localKey()
    {
        // Example: with no cached gateway token the key ends in a space after the refresh token,
        // because value_or gives the empty string.
        return std::string(thisDevice) + " " + thisRefreshToken + " "
            + TokenManager::shared().currentGatewayToken().value_or("");
    }

    // A gateway token as the other phone got it.
    std::string otherPhonesToken()
    {
        // The token is issued for the same email, with an expiry one hour past the manual clock,
        // so it is valid but differs from this phone's token.
        return gateway->tokens().issue(kimEmail, env.manualClock().now() + std::chrono::hours(1));
    }

    std::vector<std::string> serverFields()
    {
        auto& check = CheckBeforeLogin::shared();
        return { check.serverAppToken, check.serverOktaRT, check.serverApigeeAT };
    }
};

TEST_F(CheckBeforeLoginTest, GetKeyReadsTheServerKeyAndComparesTheDevice)
{
    struct Case {
        const char* name;
        std::string key;
        bool registered;
        std::vector<std::string> fields;
    };
    const std::vector<std::string> earlier { "EARLIER", "EARLIER-RT", "EARLIER-AT" };
    // Empty parts from doubled spaces and words past the third are ignored. A key that yields
    // fewer than three words leaves the stored fields as earlier. Only the first word decides the
    // result.
    const Case cases[] = {
        { "this phone", std::string(thisDevice) + " RT-a1b2c3d4 GW-e5f6a7b8", true,
            { thisDevice, "RT-a1b2c3d4", "GW-e5f6a7b8" } },
        { "another phone", "OTHERDEV01 RT-a1b2c3d4 GW-e5f6a7b8", false,
            { "OTHERDEV01", "RT-a1b2c3d4", "GW-e5f6a7b8" } },
        { "double space, four parts", "OTHERDEV01  RT-a1b2c3d4 GW-e5f6a7b8 extra", false,
            { "OTHERDEV01", "RT-a1b2c3d4", "GW-e5f6a7b8" } },
        { "leading space, two parts", " OTHERDEV01 RT-a1b2c3d4", false, earlier },
    };
    signInWithToken();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& shared = CheckBeforeLogin::shared();
        // Prefilling with earlier shows whether a row overwrote the fields or left them alone.
        shared.serverAppToken = earlier[0];
        shared.serverOktaRT = earlier[1];
        shared.serverApigeeAT = earlier[2];
        gateway->setServerKey(kimEmail, c.key);
        EXPECT_EQ(check(), c.registered);
        EXPECT_EQ(serverFields(), c.fields);
    }
    // The first read is a POST with an empty query, sent with this phone's gateway token.
    auto request = gatewayRequests(getKeyPath).at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("User-Agent"), "brantwickMcard");
    EXPECT_EQ(request.header("User-Token"), kimUserToken);
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("Authorization"), "Bearer " + *TokenManager::shared().currentGatewayToken());
    EXPECT_EQ(request.query, "");
    // The raw answer is printed with the key's token words masked.
    EXPECT_TRUE(consoleContains("checkGetLogin raw:\n{"));
    // Each token word keeps its first four characters followed by an ellipsis, while the device id
    // is printed in full.
    EXPECT_TRUE(consoleContains("\"OTHERDEV01 RT-a… GW-e…\""));
    EXPECT_FALSE(consoleContains("RT-a1b2c3d4"));
}

TEST_F(CheckBeforeLoginTest, FailedReadsLetThePhoneThrough)
{
    struct Case {
        const char* name;
        devstack::EndpointFault fault;
        const char* line;
    };
    // A failed read lets the phone through and logs the cause. Answers that are HTML or JSON that
    // is not an object still log code=200.
    const Case cases[] = {
        { "server error", devstack::EndpointFault::withStatus(500),
            "checkGetLogin 실패: Response status code was unacceptable: 500. (code=500) → 일단 통과" },
        { "html instead of json", devstack::EndpointFault::notJson(), "(code=200) → 일단 통과" },
        { "json that is no object", devstack::EndpointFault::reply(200, "[\"A B C\"]"), "(code=200) → 일단 통과" },
    };
    signInWithToken();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gateway->faults().set(getKeyPath, c.fault);
        EXPECT_TRUE(check());
        EXPECT_TRUE(consoleContains(c.line));
    }
    // None of the failed reads leads to a key write.
    EXPECT_TRUE(gatewayRequests(setKeyPath).empty());

    gateway->faults().clearAll();
    // With the gateway stopped there is no HTTP status, so the last line has no "(code=" part but
    // still ends in the pass-through message.
    gateway->stop();
    EXPECT_TRUE(check());
    auto lines = consoleLines();
    EXPECT_EQ(lines.back().rfind("checkGetLogin 실패: ", 0), 0u);
    EXPECT_EQ(lines.back().find("(code="), std::string::npos);
    EXPECT_NE(lines.back().find(" → 일단 통과"), std::string::npos);
}

TEST_F(CheckBeforeLoginTest, AnEmptyKeyListRegistersThisPhoneFirst)
{
    // An empty list, a missing content, a non-text item and a content that is a string all count
    // as no key. check then returns false and writes this phone's key once.
    const char* answers[]
        = { R"({"content":[]})", R"({"statusCode":"200"})", R"({"content":[5]})", R"({"content":"A B C"})" };
    signInWithToken();
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        gateway.requestLog().clear();
        gateway->setServerKey(kimEmail, "");
        gateway->faults().set(getKeyPath, devstack::EndpointFault::reply(200, answer));
        EXPECT_FALSE(check());
        ASSERT_EQ(gatewayRequests(setKeyPath).size(), 1u);
        auto request = gatewayRequests(setKeyPath).at(0);
        // The key travels as the refreshToken query parameter with an empty body, and the gateway
        // then stores it as given.
        EXPECT_EQ(request.param("refreshToken"), localKey());
        EXPECT_EQ(request.body, "");
        EXPECT_EQ(gateway->serverKey(kimEmail), localKey());
    }
}

TEST_F(CheckBeforeLoginTest, WithoutAUserTokenNothingIsWritten)
{
    signInWithToken();
    // With the user token cleared the read still answers false, but setCheck skips the write and
    // logs that it did.
    AppSession::shared().userToken.clear();
    gateway->faults().set(getKeyPath, devstack::EndpointFault::reply(200, R"({"content":[]})"));
    EXPECT_FALSE(check());
    EXPECT_TRUE(consoleHas("setCheck: userToken empty → skip"));

    bool completed = false;
    // With no user token setCheck calls its completion before returning, which is why completed is
    // checked before settle.
    CheckBeforeLogin::shared().setCheck(thisDevice, "", "", apiSession(), [&] { completed = true; });
    EXPECT_TRUE(completed);
    settle();
    EXPECT_TRUE(gatewayRequests(setKeyPath).empty());
}

TEST_F(CheckBeforeLoginTest, SetKeySendsTheKeyInTheQueryAndCompletesWhateverTheAnswer)
{
    signInWithToken();
    std::optional<bool> done;
    CheckBeforeLogin::shared().setCheck(thisDevice, "", "", apiSession(), [&] { done = true; });
    await(done);
    auto request = gatewayRequests(setKeyPath).at(0);
    // The two empty parts leave two trailing spaces after the device id, which are percent-encoded
    // as %20%20 in the query.
    EXPECT_EQ(request.query, "refreshToken=" + std::string(thisDevice) + "%20%20");
    EXPECT_EQ(request.param("refreshToken"), std::string(thisDevice) + "  ");
    EXPECT_EQ(request.header("User-Token"), kimUserToken);
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_TRUE(consoleContains("setCheck(form) raw:\n{"));

    for (int status : { 500, 503, 404 }) {
        SCOPED_TRACE(status);
        // The completion runs for every status. The last console line is the 5xx message only for
        // 500 and 503, not for 404.
        gateway->faults().set(setKeyPath, devstack::EndpointFault::withStatus(status, 1));
        done.reset();
        CheckBeforeLogin::shared().setCheck(thisDevice, "", "", apiSession(), [&] { done = true; });
        await(done);
        auto lines = consoleLines();
        EXPECT_EQ(lines.back() == "setCheck server 5xx → 무시하고 계속 진행", status >= 500);
    }
}

TEST_F(CheckBeforeLoginTest, SignOutRevokesThisPhonesGatewayTokenThenItsRefreshToken)
{
    signInWithToken();
    auto token = *TokenManager::shared().currentGatewayToken();
    std::optional<bool> done;
    // The gateway token is revoked first and the refresh token second, both through the default
    // session handle.
    CheckBeforeLogin::shared().revokeApigeeAndOkta(
        token, thisRefreshToken, defaultSessionHandle(), defaultSessionHandle(), [&] { done = true; });
    await(done);

    auto gatewayRevocation = gatewayRequests(gatewayRevokePath).at(0);
    EXPECT_EQ(gatewayRevocation.header("Authorization"), "Bearer " + token);
    EXPECT_EQ(gatewayRevocation.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(gatewayRevocation.header("Accept"), "application/json");
    // The gateway token goes in the Authorization header, and the form body holds only the client
    // id and the grant type.
    EXPECT_EQ(gatewayRevocation.body, "client_id=0oa1brantwicktolven1&grant_type=revoke_token");
    EXPECT_TRUE(gateway->tokens().grant(token)->revoked);

    auto identityRevocation = identityRequests(identityRevokePath).at(0);
    EXPECT_EQ(identityRevocation.body,
        "client_id=0oa1brantwicktolven1&token=" + std::string(thisRefreshToken) + "&token_type_hint=refresh_token");
    EXPECT_EQ(identityRevocation.header("Content-Type"), "application/x-www-form-urlencoded");
    // The identity revocation puts the refresh token in the form body with a refresh_token hint
    // and sends no Authorization header.
    EXPECT_EQ(identityRevocation.header("Authorization"), std::nullopt);

    auto lines = consoleLines();
    auto apigee = std::find_if(
        lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("revokeApigee raw:\n", 0) == 0; });
    auto okta = std::find_if(
        lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("revokeOkta raw:\n", 0) == 0; });
    ASSERT_NE(apigee, lines.end());
    ASSERT_NE(okta, lines.end());
    // The gateway answer is printed before the identity answer, which matches the order of the two
    // steps.
    EXPECT_LT(apigee, okta);
}

TEST_F(CheckBeforeLoginTest, SignOutGoesOnAfterAFailedStepAndSkipsEmptyTokens)
{
    signInWithToken();
    // A failing gateway revocation does not stop the identity revocation that follows it.
    gateway->faults().set(gatewayRevokePath, devstack::EndpointFault::withStatus(500));
    std::optional<bool> done;
    CheckBeforeLogin::shared().revokeApigeeAndOkta(
        "GW-any", thisRefreshToken, defaultSessionHandle(), defaultSessionHandle(), [&] { done = true; });
    await(done);
    EXPECT_EQ(identityRequests(identityRevokePath).size(), 1u);

    bool completed = false;
    // Empty tokens send nothing, and the completion runs before the call returns.
    CheckBeforeLogin::shared().revokeApigeeAndOkta(
        "", "", defaultSessionHandle(), defaultSessionHandle(), [&] { completed = true; });
    EXPECT_TRUE(completed);
    settle();
    EXPECT_EQ(gatewayRequests(gatewayRevokePath).size(), 1u);
    EXPECT_EQ(identityRequests(identityRevokePath).size(), 1u);
}

TEST_F(CheckBeforeLoginTest, TakingOverRevokesTheOtherPhoneAndWritesThisOne)
{
    signInWithToken();
    auto othersToken = otherPhonesToken();
    gateway->setServerKey(kimEmail, "OTHERDEV01 RT-other-phone-55aa " + othersToken);
    // Reading the other phone's key returns false and stores its three parts in the shared fields,
    // which the takeover below revokes.
    ASSERT_FALSE(check());

    std::optional<bool> done;
    CheckBeforeLogin::shared().revokeServerTokensAndSetCheck(CheckBeforeLogin::shared().serverApigeeAT,
        defaultSessionHandle(), defaultSessionHandle(), [&] { done = true; });
    await(done);

    // The other phone's gateway token is revoked, and its refresh token is sent to the identity
    // revocation.
    EXPECT_EQ(gatewayRequests(gatewayRevokePath).at(0).header("Authorization"), "Bearer " + othersToken);
    EXPECT_TRUE(gateway->tokens().grant(othersToken)->revoked);
    EXPECT_EQ(identityRequests(identityRevokePath).at(0).param("token"), "RT-other-phone-55aa");
    // The new key goes out on the shared session, with this phone's token.
    auto write = gatewayRequests(setKeyPath).at(0);
    EXPECT_EQ(write.header("Authorization"), "Bearer " + *TokenManager::shared().currentGatewayToken());
    EXPECT_EQ(gateway->serverKey(kimEmail), localKey());
    // The written key now names this device, so a fresh read returns true.
    EXPECT_EQ(check(), true);
}

TEST_F(CheckBeforeLoginTest, TakingOverBeforeAnyKeyWasReadOnlyWritesThisPhone)
{
    signInWithToken();
    std::optional<bool> done;
    // With no key read in this test, the stored gateway token gives nothing to revoke, so only the
    // write happens.
    CheckBeforeLogin::shared().revokeServerTokensAndSetCheck(CheckBeforeLogin::shared().serverApigeeAT,
        defaultSessionHandle(), defaultSessionHandle(), [&] { done = true; });
    await(done);
    settle();
    EXPECT_TRUE(gatewayRequests(gatewayRevokePath).empty());
    EXPECT_TRUE(identityRequests(identityRevokePath).empty());
    EXPECT_EQ(gateway->serverKey(kimEmail), localKey());
}

// Each chain goes on after an answer with a session that its caller released
// as soon as the call returned.
TEST_F(CheckBeforeLoginTest, AChainKeepsTheSessionsItGoesOnWith)
{
    signInWithToken();
    auto othersToken = otherPhonesToken();
    gateway->faults().set(getKeyPath, devstack::EndpointFault::reply(200, R"({"content":[]})"));
    std::optional<bool> registered;
    {
        // session is released when this block ends, before the answer arrives. The key write that
        // follows must still go out, so the chain holds its own reference.
        std::shared_ptr<platform::HttpSession> session = makeAPISession();
        CheckBeforeLogin::shared().checkGetLogin(kimUserToken, session, [&](bool value) { registered = value; });
    }
    EXPECT_FALSE(await(registered));
    EXPECT_EQ(gatewayRequests(setKeyPath).size(), 1u);

    gateway->faults().clear(getKeyPath);
    gateway->setServerKey(kimEmail, "OTHERDEV01 RT-other-phone-55aa " + othersToken);
    ASSERT_FALSE(check());
    std::optional<bool> tookOver;
    // Freshly made sessions with no other owner, so the takeover and sign-out chains below depend
    // on keeping them alive themselves.
    CheckBeforeLogin::shared().revokeServerTokensAndSetCheck(othersToken, std::make_shared<platform::HttpSession>(),
        std::make_shared<platform::HttpSession>(), [&] { tookOver = true; });
    await(tookOver);
    EXPECT_EQ(identityRequests(identityRevokePath).size(), 1u);
    EXPECT_EQ(gateway->serverKey(kimEmail), localKey());

    std::optional<bool> signedOut;
    CheckBeforeLogin::shared().revokeApigeeAndOkta(*TokenManager::shared().currentGatewayToken(), thisRefreshToken,
        std::make_shared<platform::HttpSession>(), std::make_shared<platform::HttpSession>(),
        [&] { signedOut = true; });
    await(signedOut);
    EXPECT_EQ(identityRequests(identityRevokePath).size(), 2u);
}

} // namespace
} // namespace tolven
