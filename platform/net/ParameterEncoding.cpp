/*
 * Writes parameters or JSON values into a request and decodes form text back. encodeParameters
 * checks UTF-8 and escapes each pair; encodeValue either dumps JSON into the body or flattens an
 * object into bracketed form pairs escaped the same way. Both end in placeEncoded, which appends
 * the items to the address's query or makes them the form body, as usesQuery decides from the
 * method and encoding.
 */
#include "platform/net/ParameterEncoding.h"

#include "platform/foundation/Hex.h"
#include "platform/foundation/URLComponents.h"
#include "platform/foundation/Utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace platform {

namespace {

bool isUnescaped(unsigned char c)
{
    // The unreserved set plus "/"; space, "?", "+", "&" and "=" are all escaped.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~' || c == '/';
}

bool usesQuery(const HttpMethod& method, UrlEncoding encoding)
{
    switch (encoding) {
    case UrlEncoding::queryString: return true;
    case UrlEncoding::httpBody: return false;
    case UrlEncoding::methodDependent: break;
    }
    // Any method other than GET, HEAD and DELETE gets a body, including custom ones.
    return method == HttpMethod::get() || method == HttpMethod::head() || method == HttpMethod::delete_();
}

// The pairs with names and values percent-escaped, in the order given.
template<typename Pairs> std::vector<URLQueryItem> escapedItems(const Pairs& pairs)
{
    std::vector<URLQueryItem> items;
    items.reserve(pairs.size());
    // The given order is kept: alphabetical for a Parameters map, and the order of nlohmann's
    // object traversal for flattened values.
    for (const auto& [name, value] : pairs)
        items.push_back({ percentEscape(name), percentEscape(value) });
    return items;
}

// "a=1&b=2" of escaped items: a URL-form body.
std::string formText(const std::vector<URLQueryItem>& items)
{
    std::string text;
    for (const auto& item : items) {
        if (!text.empty())
            text += '&';
        text += item.name + "=" + item.value.value_or("");
    }
    return text;
}

// The items after the address's query, or as a URL-form body.
std::optional<HttpClientError> placeEncoded(HttpRequest& request, const std::vector<URLQueryItem>& items, bool inQuery)
{
    if (!inQuery) {
        // A Content-Type the caller set is kept; in body mode even an empty item list sets the
        // body to empty text.
        if (!request.headers.contains("Content-Type"))
            request.headers.update("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
        request.body = formText(items);
        return std::nullopt;
    }
    if (items.empty())
        return std::nullopt;
    auto components = URLComponents::parse(request.url);
    if (!components)
        return HttpClientError::encodingFailed("the address cannot take a query");
    components->appendPercentEncodedQueryItems(items);
    request.url = components->string();
    return std::nullopt;
}

void appendFormPairs(
    std::vector<std::pair<std::string, std::string>>& pairs, const std::string& key, const nlohmann::json& value)
{
    // Null members are dropped, object members nest as key[name], array elements repeat key[],
    // strings go raw and numbers or booleans as their JSON text; {"a":{"b":[1,"x"]},"c":null}
    // yields a[b][]=1 and a[b][]=x. The brackets are escaped later with the rest of the name.
    switch (value.type()) {
    case nlohmann::json::value_t::null: return;
    case nlohmann::json::value_t::object:
        for (const auto& [name, nested] : value.items())
            appendFormPairs(pairs, key + "[" + name + "]", nested);
        return;
    case nlohmann::json::value_t::array:
        for (const auto& element : value)
            appendFormPairs(pairs, key + "[]", element);
        return;
    case nlohmann::json::value_t::string: pairs.emplace_back(key, value.get<std::string>()); return;
    default: pairs.emplace_back(key, value.dump()); return;
    }
}

} // namespace

std::string percentEscape(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (unsigned char c : text) {
        if (isUnescaped(c)) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            // Each escaped byte becomes two uppercase hex digits: a space is "%20", "é" (bytes C3
            // A9) is "%C3%A9".
            escaped += hex[c >> 4];
            escaped += hex[c & 0x0F];
        }
    }
    return escaped;
}

std::string formDecode(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '+') {
            // Only a literal "+" is a space; "%2B" decodes to "+".
            decoded += ' ';
        } else if (text[at] == '%' && at + 2 < text.size() && hexDigitValue(text[at + 1]) >= 0
            && hexDigitValue(text[at + 2]) >= 0) {
            // Taken only when both hex digits follow: "%41" gives "A", a trailing "%4" stays as
            // text; the decoded byte is not checked for UTF-8.
            decoded += static_cast<char>(hexDigitValue(text[at + 1]) * 16 + hexDigitValue(text[at + 2]));
            at += 2;
        } else {
            decoded += text[at];
        }
    }
    return decoded;
}

std::vector<URLQueryItem> formFields(std::string_view body)
{
    std::vector<URLQueryItem> fields;
    while (!body.empty()) {
        auto field = body.substr(0, body.find('&'));
        // std::min lets the last field, with no "&" after it, empty the view; "a=1&&b" gives a
        // with "1", skips the empty field, then b with no value.
        body.remove_prefix(std::min(body.size(), field.size() + 1));
        if (field.empty())
            continue;
        auto equals = field.find('=');
        URLQueryItem item { formDecode(field.substr(0, equals)), std::nullopt };
        if (equals != std::string_view::npos)
            item.value = formDecode(field.substr(equals + 1));
        fields.push_back(std::move(item));
    }
    return fields;
}

std::string formEncode(const Parameters& parameters)
{
    return formText(escapedItems(parameters));
}

std::vector<URLQueryItem> percentEscapedQueryItems(const Parameters& parameters)
{
    return escapedItems(parameters);
}

std::optional<HttpClientError> encodeParameters(
    HttpRequest& request, const Parameters& parameters, UrlEncoding encoding)
{
    for (const auto& [key, value] : parameters) {
        // Checked before anything is written, so a failure leaves the request as it was.
        if (!isValidUtf8(key) || !isValidUtf8(value))
            return HttpClientError::encodingFailed("a parameter is not valid UTF-8");
    }
    return placeEncoded(request, escapedItems(parameters), usesQuery(request.method, encoding));
}

std::optional<HttpClientError> encodeValue(HttpRequest& request, const nlohmann::json& value, ParameterEncoder encoder)
{
    std::string json;
    try {
        json = value.dump();
    } catch (const nlohmann::json::type_error&) {
        // The one failure of dump(): JSON text must be UTF-8.
        return HttpClientError::encodingFailed("a value is not valid UTF-8");
    }
    // The JSON encoder ignores the method: its text always goes into the body, even for GET.
    if (encoder == ParameterEncoder::json) {
        if (!request.headers.contains("Content-Type"))
            request.headers.update("Content-Type", "application/json");
        request.body = std::move(json);
        return std::nullopt;
    }
    if (!value.is_object())
        return HttpClientError::encodingFailed("a URL form needs an object at the top level");
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [key, nested] : value.items())
        appendFormPairs(pairs, key, nested);
    // Form-encoded values always follow the method-dependent placement.
    return placeEncoded(request, escapedItems(pairs), usesQuery(request.method, UrlEncoding::methodDependent));
}

} // namespace platform
