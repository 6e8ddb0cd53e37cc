#pragma once

#include "platform/net/HttpSession.h"
#include "platform/web/WebAuthenticationSession.h"

#include <atomic>
#include <memory>

namespace tolven::testing {

// The browser pages (sign-in and logout) that the application opened and
// those still open, counted around the page factory a test installs: while
// one is open, a sign-in is under way.
struct BrowserPages {
    std::atomic<int> opened { 0 };
    std::atomic<int> open { 0 };

    // A sign-in is under way: a page is open or a token request is on its way.
    bool signingIn() const { return open > 0 || platform::defaultHttpSession().requestsInFlight() > 0; }
};

inline platform::WebAuthenticationSession::Factory countingPages(
    std::shared_ptr<BrowserPages> pages, platform::WebAuthenticationSession::Factory factory)
{
    return [pages, factory](std::string url, std::optional<std::string> scheme,
               platform::WebAuthenticationSession::Completion completion) {
        ++pages->opened;
        ++pages->open;
        auto session = factory(std::move(url), std::move(scheme),
            [pages, completion = std::move(completion)](std::optional<std::string> callbackUrl,
                std::optional<platform::WebAuthenticationSession::Error> error) {
                --pages->open;
                completion(std::move(callbackUrl), std::move(error));
            });
        if (!session)
            --pages->open;
        return session;
    };
}

} // namespace tolven::testing
