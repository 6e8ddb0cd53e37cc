/*
 * Masks secrets in text before it goes to the console: bodies, addresses and headers are rewritten
 * so that each secret is cut down by maskSecret while the surrounding shape stays. maskServerKeys
 * first gathers the token words of the server keys in a body, then masks the token fields and
 * replaces those words in every JSON string value.
 */
#include "TOLVEN/signin/SecretMasking.h"

#include "TOLVEN/signin/ServerKey.h"

#include "platform/foundation/URLComponents.h"
#include "platform/net/JsonParsing.h"
#include "platform/net/MaskedJson.h"
#include "platform/net/MaskedSecret.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace tolven {

namespace {

// Each match is replaced, and the search resumes right after the inserted mask. For example, "x
// abcdef y" with the secret "abcdef" becomes "x abcd… y".
void replaceAll(std::string& text, const std::string& secret)
{
    auto masked = maskSecret(secret);
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + masked.size()))
        text.replace(at, secret.size(), masked);
}

// The token words of the server keys in a body's "content" list, unescaped.
std::vector<std::string> serverKeySecrets(std::string_view body)
{
    std::vector<std::string> secrets;
    auto json = platform::parseJsonOrDiscarded(body);
    // A body that is not a JSON object, or has no "content" list, yields no secrets; list entries
    // that are not text are skipped.
    if (!json.is_object())
        return secrets;
    auto content = json.find("content");
    if (content == json.end() || !content->is_array())
        return secrets;
    for (const auto& element : *content) {
        if (!element.is_string())
            continue;
        auto parts = serverKeyParts(element.get<std::string>());
        // Starting at 1 skips the key's first part.
        for (std::size_t index = 1; index < parts.size(); ++index) {
            // Words this short are no secret and would mask unrelated text.
            if (parts[index].size() > 4)
                secrets.push_back(parts[index]);
        }
    }
    return secrets;
}

} // namespace

std::string maskSecret(std::string_view secret)
{
    return platform::maskedSecret(secret);
}

std::string maskTokenFields(std::string_view body)
{
    return platform::maskedTokenFields(body);
}

std::string maskServerKeys(std::string_view body)
{
    // The secrets are gathered from the original body; the rewrite then runs over the text with
    // its token fields already masked.
    auto secrets = serverKeySecrets(body);
    return platform::rewriteJsonStrings(maskTokenFields(body),
        [&secrets](const std::optional<std::string>&, const std::string& value) -> std::optional<std::string> {
            std::string masked = value;
            for (const auto& secret : secrets)
                replaceAll(masked, secret);
            // Returning nothing leaves a string that held no secret as it was.
            if (masked == value)
                return std::nullopt;
            return masked;
        });
}

std::string maskPaymentOrder(std::string_view body)
{
    return platform::rewriteJsonStrings(
        body, [](const std::optional<std::string>& key, const std::string& value) -> std::optional<std::string> {
            // Only a string under the exact key "encryptData" is masked; every other value, and
            // one with no key, is left alone.
            if (key != "encryptData")
                return std::nullopt;
            return maskSecret(value);
        });
}

std::string maskAddressSecrets(std::string_view address)
{
    auto components = platform::URLComponents::parse(address);
    // What cannot be taken apart is shown no further than a secret would be.
    if (!components)
        return maskSecret(address);
    if (components->percentEncodedQuery()) {
        // The gateway's signatures first; the credential parameters after.
        auto items = components->percentEncodedQueryItems();
        for (auto& item : items) {
            if (item.value && (item.name == "Signature" || item.name == "EncryptData"))
                item.value = maskSecret(*item.value);
        }
        components->setPercentEncodedQueryItems(items);
        components->setPercentEncodedQuery(platform::maskedFormBody(*components->percentEncodedQuery()));
    }
    // A fragment may carry tokens as a query would ("#access_token=...").
    if (auto fragment = components->percentEncodedFragment())
        components->setPercentEncodedFragment(platform::maskedFormBody(*fragment));
    return components->string();
}

std::string describeHeadersMasked(const platform::HttpHeaderList& headers)
{
    std::string text;
    for (const auto& header : headers) {
        // Lines are joined with "\n" and none follows the last; an empty list gives "".
        if (!text.empty())
            text += "\n";
        text += header.name + ": " + platform::maskedHeaderValue(header.name, header.value);
    }
    return text;
}

} // namespace tolven
