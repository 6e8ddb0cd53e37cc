#pragma once

namespace platform {

// Cookies kept in memory for the requests that carry this storage, by the
// transport's own cookie engine, which honours Domain, Path, Secure, Max-Age
// and Expires as a browser does. Made by the transport that sends those
// requests (Transport::makeCookieStorage); gone with the last request or
// owner that holds it.
class HttpCookieStorage {
public:
    virtual ~HttpCookieStorage() = default;

protected:
    HttpCookieStorage() = default;
};

} // namespace platform
