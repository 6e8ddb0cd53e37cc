/*
 * Decodes the gateway's token answer from JSON and throws DecodingError, with the key as its path,
 * for a missing or mistyped required field. token_type and access_token must be strings, and
 * expires_in must be an integer or a digit string. refresh_token_expires_in is left empty on any
 * decoding error instead of failing the whole token.
 */
#include "TOLVEN/signin/ApigeeTokenDTO.h"

#include "TOLVEN/signin/records/JsonFields.h"

#include <nlohmann/json.hpp>

namespace tolven {

using namespace jsonfields;

namespace {

// An absent key, a null and a non-string each give their own error kind, so the failure says which
// case it met.
std::string requiredText(const nlohmann::json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end())
        throw DecodingError(
            DecodingError::Kind::keyNotFound, { key }, std::string("No value associated with key \"") + key + "\".");
    if (found->is_null())
        throw DecodingError(
            DecodingError::Kind::valueNotFound, { key }, "Expected String value but found null instead.");
    if (!found->is_string())
        throw DecodingError(
            DecodingError::Kind::typeMismatch, { key }, "Expected to decode String but found another type.");
    return found->get<std::string>();
}

} // namespace

std::int64_t ApigeeTokenDTO::decodeFlexibleInt(const nlohmann::json& object, const std::string& key)
{
    auto found = object.find(key);
    if (found != object.end()) {
        // A JSON integer is taken first; a string is tried only when it is not one, e.g. "3600"
        // gives 3600.
        if (auto number = integerValue(*found))
            return *number;
        if (found->is_string()) {
            if (auto number = decimalInteger(found->get<std::string>()))
                return *number;
        }
    }
    // An absent key also lands here, so a missing expires_in reports typeMismatch rather than
    // keyNotFound.
    throw DecodingError(DecodingError::Kind::typeMismatch, { key }, "Expected Int or String convertible to Int");
}

ApigeeTokenDTO ApigeeTokenDTO::decode(const nlohmann::json& json)
{
    requireObject(json, {});
    ApigeeTokenDTO token;
    token.token_type = requiredText(json, "token_type");
    token.access_token = requiredText(json, "access_token");
    token.refresh_token = strictText(json, "refresh_token", {});
    token.expires_in = decodeFlexibleInt(json, "expires_in");
    // Any DecodingError, absence included, leaves this field empty instead of aborting the decode.
    try {
        token.refresh_token_expires_in = decodeFlexibleInt(json, "refresh_token_expires_in");
    } catch (const DecodingError&) {
        token.refresh_token_expires_in.reset();
    }
    return token;
}

} // namespace tolven
