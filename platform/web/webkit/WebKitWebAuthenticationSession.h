#pragma once

#include "platform/web/WebAuthenticationSession.h"

#include <memory>

namespace platform {

class WebView;

// A web-authentication session that shows the sign-in page in a web view of
// the installed WebKitGTK engine: in a window of its own, or over the whole
// screen of the page host (a desktop shell). The navigation policy catches
// the redirect to the callback scheme, cancels it and completes with its
// address. An ephemeral session keeps its cookies in a store of its own that
// nothing else shares; otherwise it uses the default store. Closing the
// window (or the host's page), or a page that cannot load, ends the session
// with canceledLogin. Start and cancel it on the main queue.
class WebKitWebAuthenticationSession final : public WebAuthenticationSession {
public:
    WebKitWebAuthenticationSession(
        std::string url, std::optional<std::string> callbackUrlScheme, Completion completion);
    ~WebKitWebAuthenticationSession() override;

    // A backend for WebAuthenticationSession::setFactory; start the engine first.
    static Factory factory();

    bool start() override;
    void cancel() override;

    // The page while it shows, for tests that play the user.
    WebView* webView() const { return webView_.get(); }

private:
    class Page;
    void finish(std::optional<std::string> callbackUrl, std::optional<Error> error);

    std::shared_ptr<Page> page_;
    std::shared_ptr<WebView> webView_;
    bool started_ = false;
};

} // namespace platform
