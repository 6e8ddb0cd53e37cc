/*
 * Works out how a redirect answer continues. It recognises the redirect statuses and builds the
 * next request from the previous one. It refuses targets that are not https, turns some requests
 * into a GET, and, when the origin changes, strips secret headers or refuses a body that carries a
 * credential. Origins are compared through libcurl's URL parser as a lowercase scheme and host
 * plus a port that falls back to the scheme's default.
 */
#include "platform/net/curl/Redirect.h"

#include "platform/net/TransportSecurity.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace platform {

namespace {

using Origin = std::tuple<std::string, std::string, std::string>;

std::optional<Origin> originOf(const std::string& url)
{
    // The unique_ptr frees the handle on every return path.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
        char* text = nullptr;
        if (curl_url_get(handle.get(), which, &text, flags) != CURLUE_OK)
            return std::nullopt;
        // The text belongs to libcurl, so it is copied before curl_free releases it.
        std::string value(text);
        curl_free(text);
        return value;
    };
    auto scheme = part(CURLUPART_SCHEME, 0);
    auto host = part(CURLUPART_HOST, 0);
    auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port)
        return std::nullopt;
    // Only the scheme and host are lowercased; the port is digits.
    for (auto* text : { &*scheme, &*host }) {
        for (char& c : *text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return Origin { *scheme, *host, *port };
}

} // namespace

// Any other status, 300 and 304 included, is not treated as a redirect here.
bool isRedirectStatus(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::variant<HttpRequest, TransportError> redirectedRequest(
    const HttpRequest& previous, long status, std::string_view location)
{
    // This is checked first, so an http target is refused even on the same host.
    if (!isHttpsAddress(location))
        return plainAddressRefused();
    HttpRequest next = previous;
    next.url = std::string(location);

    // A 303 turns every method but HEAD into GET, while 301 and 302 change only a POST. A PUT
    // answered with 302 keeps its method and body, and 307 and 308 never change either.
    bool becomesGet = (status == 303 && previous.method != HttpMethod::head())
        || ((status == 301 || status == 302) && previous.method == HttpMethod::post());
    if (becomesGet) {
        next.method = HttpMethod::get();
        next.body.clear();
        next.headers.remove("Content-Type");
        next.headers.remove("Content-Length");
    }

    auto from = originOf(previous.url);
    auto to = originOf(next.url);
    // A target that fails to parse on either side counts as another origin, so its secrets are
    // dropped.
    if (!from || !to || *from != *to) {
        // This runs after a GET conversion has cleared the body, so a POST redirected by 303 loses
        // its body and is not refused.
        if (!next.body.empty() && bodyCarriesCredential(next)) {
            return TransportError { TransportError::Code::other,
                "A redirect to another host was not followed: it would send the request's credential on." };
        }
        // The names are gathered first and removed afterwards, so the list is not changed while it
        // is being walked.
        std::vector<std::string> secrets;
        for (const auto& header : next.headers) {
            if (isSecretHeader(header.name))
                secrets.push_back(header.name);
        }
        for (const auto& name : secrets)
            next.headers.remove(name);
    }
    return next;
}

} // namespace platform
