#pragma once

#include "platform/foundation/Clock.h"
#include "platform/net/HttpCookieStorage.h"
#include "platform/net/HttpHeaderList.h"
#include "platform/net/HttpMethod.h"

#include <chrono>
#include <memory>
#include <string>

namespace platform {

// One request as it goes to the transport.
struct HttpRequest {
    std::string url;
    HttpMethod method = HttpMethod::get();
    HttpHeaderList headers;
    std::string body;
    // The longest time the transfer may go without sending or receiving data.
    Duration timeout = std::chrono::seconds(60);
    // The body is a credential as a whole, whatever its names: it is never
    // re-sent by a redirect to another host.
    bool bodyIsCredential = false;
    // Without it, a redirect is the answer, Location header and all, for a
    // caller that must see where it leads.
    bool followsRedirects = true;
    // Where the answers' cookies are kept and the request's are taken from;
    // without it no cookie is sent or kept.
    std::shared_ptr<HttpCookieStorage> cookieStorage = nullptr;
};

} // namespace platform
