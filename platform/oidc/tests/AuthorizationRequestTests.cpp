/*
 * Tests how an authorization URL is built from the discovery endpoint and the client settings, how
 * callback URLs yield their code, and which authorization endpoints the discovery document may
 * name.
 */
#include "platform/oidc/AuthorizationRequest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace platform;

namespace {

// Only the authorization endpoint varies; the issuer matches `client` so that it is accepted.
OpenIdConfiguration provider(std::string authorizationEndpoint)
{
    return { "https://id.example", std::move(authorizationEndpoint), "https://id.example/token", "", "" };
}

const OidcConfiguration client { "https://id.example", "app", "openid email", "com.example.app:/callback", "" };
const AuthorizationRequest request { "st", "no", "verifier", "ch+/=" };

} // namespace

TEST(AuthorizationRequest, ParametersFollowTheEndpointsOwnQueryAndPrecedeItsFragment)
{
    // Parameters come out in key order; '+', '=', ':' and the space are percent-encoded while '/'
    // is left as is, so "ch+/=" becomes "ch%2B/%3D".
    const std::string parameters
        = "client_id=app&code_challenge=ch%2B/%3D&code_challenge_method=S256&nonce=no"
          "&redirect_uri=com.example.app%3A/callback&response_type=code&scope=openid%20email&state=st";
    struct Case {
        const char* endpoint;
        std::string url;
    };
    // An existing query is extended with '&' rather than a second '?', and a fragment is moved
    // after the added parameters.
    const Case cases[] = {
        { "https://id.example/authorize", "https://id.example/authorize?" + parameters },
        { "https://id.example/authorize?tenant=a", "https://id.example/authorize?tenant=a&" + parameters },
        { "https://id.example/authorize#top", "https://id.example/authorize?" + parameters + "#top" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endpoint);
        EXPECT_EQ(request.url(provider(c.endpoint), client), c.url);
    }
}

TEST(AuthorizationRequest, CallbackParametersComeFromTheQueryOnly)
{
    // '+' decodes to a space and %2B to a plus, an empty "&&" segment is skipped, a key without
    // '=' maps to "", and the fragment's state is ignored.
    EXPECT_EQ(queryParameters("com.example.app:/callback?code=a%2Bb+c&state=st&&flag#state=other"),
        (std::map<std::string, std::string> { { "code", "a+b c" }, { "flag", "" }, { "state", "st" } }));
    EXPECT_EQ(request.codeFromCallback("com.example.app:/callback?code=C1&state=st").value(), "C1");
    // A state in the fragment is no answer of the provider's.
    auto forged = request.codeFromCallback("com.example.app:/callback#?code=C1&state=st");
    ASSERT_FALSE(forged);
    EXPECT_EQ(forged.error().code, OidcError::Code::stateMismatch);
}

TEST(OpenIdConfiguration, EndpointsMustBeWholeHttpsAddresses)
{
    struct Case {
        const char* authorizationEndpoint;
        bool usable;
    };
    // Parsing must succeed whole: a bad percent escape or a missing host fails just like an http
    // scheme.
    const Case cases[] = {
        { "https://id.example/authorize", true },
        { "https://id.example/authorize?tenant=a", true },
        { "http://id.example/authorize", false },
        { "https://id.example/authorize?bad=%ZZ", false },
        { "https:///authorize", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.authorizationEndpoint);
        nlohmann::json document { { "issuer", "https://id.example" },
            { "authorization_endpoint", c.authorizationEndpoint }, { "token_endpoint", "https://id.example/token" } };
        auto configuration = OpenIdConfiguration::fromJson(document, "https://id.example");
        EXPECT_EQ(static_cast<bool>(configuration), c.usable);
    }
}
