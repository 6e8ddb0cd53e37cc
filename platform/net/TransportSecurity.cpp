/*
 * Decides whether an address is https and whether header names, form fields or JSON members carry
 * credentials. Header names are compared ignoring case. Form and JSON member names must match the
 * list exactly. A body is checked as a URL form and as JSON, whatever its content type.
 */
#include "platform/net/TransportSecurity.h"

#include "platform/net/HttpHeaderList.h"
#include "platform/net/JsonParsing.h"
#include "platform/net/ParameterEncoding.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace platform {

namespace {

bool formCarriesCredential(std::string_view body)
{
    // Only fields that have a value count.
    auto fields = formFields(body);
    // A name without "=" carries no value to protect.
    return std::any_of(
        fields.begin(), fields.end(), [](const auto& field) { return field.value && isCredentialName(field.name); });
}

// Walks objects and arrays to any depth; a key with a credential name counts, whatever its value.
bool jsonCarriesCredential(const nlohmann::json& value)
{
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            if (isCredentialName(key) || jsonCarriesCredential(member))
                return true;
        }
    } else if (value.is_array()) {
        for (const auto& element : value) {
            if (jsonCarriesCredential(element))
                return true;
        }
    }
    return false;
}

} // namespace

bool isHttpsAddress(std::string_view url)
{
    constexpr std::string_view scheme = "https://";
    return url.size() > scheme.size() && equalsIgnoringCase(url.substr(0, scheme.size()), scheme);
}

TransportError plainAddressRefused()
{
    return TransportError { TransportError::Code::secureConnectionRequired,
        "A secure connection is required: only https addresses are allowed." };
}

bool isSecretHeader(std::string_view name)
{
    // Compared ignoring case, so "authorization" counts.
    for (std::string_view secret : { "Authorization", "Proxy-Authorization", "Cookie", "User-Token", "login-token" }) {
        if (equalsIgnoringCase(name, secret))
            return true;
    }
    return false;
}

bool isCredentialName(std::string_view name)
{
    // Compared exactly, so "Password" or "TOKEN" do not count.
    for (std::string_view secret : { "token", "access_token", "refresh_token", "refreshToken", "id_token",
             "okta_id_token", "client_secret", "code", "code_verifier", "password" }) {
        if (name == secret)
            return true;
    }
    return false;
}

bool bodyCarriesCredential(const HttpRequest& request)
{
    if (request.bodyIsCredential)
        return true;
    // Read both ways whatever the content type says: a label is no reason to send a token on.
    return formCarriesCredential(request.body) || jsonCarriesCredential(parseJsonOrDiscarded(request.body));
}

} // namespace platform
