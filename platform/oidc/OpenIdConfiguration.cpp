#include "platform/oidc/OpenIdConfiguration.h"

#include "platform/foundation/URLComponents.h"
#include <nlohmann/json.hpp>

namespace platform {

namespace {

std::string textFor(const nlohmann::json& json, const char* key)
{
    auto found = json.find(key);
    return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// An address that parses whole, with a host, whose scheme is https: the
// client adds its parameters to it.
bool isHttpsAddressWithHost(const std::string& address)
{
    auto components = URLComponents::parse(address);
    return components && components->scheme() == "https" && components->host();
}

OidcError unusable(const std::string& why)
{
    return { OidcError::Code::invalidConfiguration, "The identity provider's configuration is not usable: " + why, {} };
}

} // namespace

OidcResult<OpenIdConfiguration> OpenIdConfiguration::fromJson(
    const nlohmann::json& json, const std::string& expectedIssuer)
{
    if (!json.is_object())
        return unusable("the discovery document is not a JSON object.");
    OpenIdConfiguration configuration { textFor(json, "issuer"), textFor(json, "authorization_endpoint"),
        textFor(json, "token_endpoint"), textFor(json, "end_session_endpoint"), textFor(json, "revocation_endpoint") };
    // A document for another issuer could send our codes elsewhere. The
    // comparison is exact: "https://host/" and "https://host" are two issuers.
    if (configuration.issuer != expectedIssuer)
        return unusable("it names the issuer \"" + configuration.issuer + "\" instead of \"" + expectedIssuer + "\".");
    if (!isHttpsAddressWithHost(configuration.authorizationEndpoint))
        return unusable("its authorization endpoint is not an HTTPS address.");
    if (!isHttpsAddressWithHost(configuration.tokenEndpoint))
        return unusable("its token endpoint is not an HTTPS address.");
    return configuration;
}

std::string OpenIdConfiguration::discoveryUrl(const std::string& issuer)
{
    auto base = issuer;
    while (base.ends_with('/'))
        base.pop_back();
    return base + "/.well-known/openid-configuration";
}

} // namespace platform
