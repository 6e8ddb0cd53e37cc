/*
 * Builds the parts of an OpenID Connect authorization-code sign-in with PKCE. make draws a random
 * verifier, state and nonce and derives the S256 challenge from the verifier. url appends these,
 * with the client's settings, to the provider's authorization endpoint. codeFromCallback reads the
 * redirect back through queryParameters and checks the state before it believes anything else in
 * it.
 */
#include "platform/oidc/AuthorizationRequest.h"

#include "platform/foundation/URLComponents.h"
#include "platform/net/ParameterEncoding.h"
#include "platform/oidc/Base64Url.h"
#include "platform/security/SecureRandom.h"

#include <openssl/sha.h>

#include <array>

namespace platform {

namespace {

// Returns nullopt when the random source fails, so make fails rather than going on with no value.
std::optional<std::string> randomText(std::size_t byteCount)
{
    std::vector<std::uint8_t> bytes(byteCount);
    if (secRandomCopyBytes(bytes) != errSecSuccess)
        return std::nullopt;
    return base64UrlEncode(bytes);
}

} // namespace

// The challenge is the SHA-256 digest of the verifier's characters, 32 bytes, base64url-encoded.
std::string pkceChallenge(const std::string& verifier)
{
    std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest {};
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
    return base64UrlEncode(digest);
}

// A parse failure gives an empty map, which codeFromCallback reports as a state mismatch.
std::map<std::string, std::string> queryParameters(const std::string& url)
{
    std::map<std::string, std::string> parameters;
    auto components = URLComponents::parse(url);
    if (!components)
        return parameters;
    // An item with an empty name and no value, as between "&&", is skipped. emplace keeps the
    // first of any repeated name, so a second "state" cannot replace the first.
    for (const auto& item : components->percentEncodedQueryItems()) {
        if (item.name.empty() && !item.value)
            continue;
        parameters.emplace(formDecode(item.name), formDecode(item.value.value_or("")));
    }
    return parameters;
}

std::optional<AuthorizationRequest> AuthorizationRequest::make()
{
    // 32 bytes give the 43-character verifier; state and nonce need only be unguessable.
    auto verifier = randomText(32);
    auto state = randomText(16);
    auto nonce = randomText(16);
    if (!verifier || !state || !nonce)
        return std::nullopt;
    return AuthorizationRequest { *state, *nonce, *verifier, pkceChallenge(*verifier) };
}

std::string AuthorizationRequest::url(const OpenIdConfiguration& provider, const OidcConfiguration& client) const
{
    // "S256" tells the provider that code_challenge is the SHA-256 form made by pkceChallenge.
    Parameters parameters {
        { "client_id", client.clientId },
        { "code_challenge", codeChallenge },
        { "code_challenge_method", "S256" },
        { "nonce", nonce },
        { "redirect_uri", client.redirectUri },
        { "response_type", "code" },
        { "scope", client.scopes },
        { "state", state },
    };
    // An endpoint that does not parse is returned without any parameters.
    auto address = URLComponents::parse(provider.authorizationEndpoint);
    // The discovery document's check lets no such endpoint through.
    if (!address)
        return provider.authorizationEndpoint;
    // The parameters are appended after any query the endpoint already has.
    address->appendPercentEncodedQueryItems(percentEscapedQueryItems(parameters));
    return address->string();
}

OidcResult<std::string> AuthorizationRequest::codeFromCallback(const std::string& callbackUrl) const
{
    auto parameters = queryParameters(callbackUrl);
    // A callback whose state is not ours may have been forged: nothing in it is believed.
    auto returnedState = parameters.find("state");
    if (returnedState == parameters.end() || returnedState->second != state)
        return OidcError { OidcError::Code::stateMismatch, "The sign-in answer does not belong to this sign-in.", {} };
    // An error is read only once the state has matched. error_description is preferred and falls
    // back to the error code when it is missing or empty, and the code itself is kept as the third
    // field.
    if (auto error = parameters.find("error"); error != parameters.end()) {
        auto description = parameters.find("error_description");
        return OidcError { OidcError::Code::serverError,
            description != parameters.end() && !description->second.empty() ? description->second : error->second,
            error->second };
    }
    auto code = parameters.find("code");
    // An empty code counts the same as a missing one.
    if (code == parameters.end() || code->second.empty())
        return OidcError { OidcError::Code::invalidResponse, "The sign-in answer carries no authorization code.", {} };
    return code->second;
}

} // namespace platform
