/*
 * Runs a web sign-in in a WebKitGTK web view and reports its outcome once. start() checks the
 * engine and the address, then builds a web view on an ephemeral or default data store, with the
 * session's Page as both its delegates, and loads the sign-in address. Page watches each
 * navigation: one to the callback scheme is cancelled and finishes the session with its address,
 * while a failed load or a closed view finishes it with canceledLogin. finish() detaches Page,
 * completes, and lets go of the web view later on the main queue.
 */
#include "platform/web/webkit/WebKitWebAuthenticationSession.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URLComponents.h"
#include "platform/web/WebView.h"
#include "platform/web/webkit/WebKitEngine.h"

#include <webkit/webkit.h>

namespace platform {

// The session's delegates: they outlive neither the session nor its web view.
class WebKitWebAuthenticationSession::Page final : public NavigationDelegate, public UIDelegate {
public:
    Page(WebKitWebAuthenticationSession& session, std::string callbackScheme)
        : session_(&session)
        , callbackScheme_(std::move(callbackScheme))
    {
    }

    void detach() { session_ = nullptr; }

    void decidePolicyForNavigationAction(
        WebView&, const NavigationAction& action, std::function<void(NavigationActionPolicy)> decisionHandler) override
    {
        // A request with no address, or one that does not parse, is always allowed.
        auto address = action.request.url ? URLComponents::parse(*action.request.url) : std::nullopt;
        // The scheme was lowercased when Page was made, so a scheme given as "MyApp" becomes
        // "myapp". An empty scheme lets every navigation through, so the session then ends only by
        // closing, failure or cancel.
        if (!address || callbackScheme_.empty() || address->scheme() != callbackScheme_) {
            decisionHandler(NavigationActionPolicy::allow);
            return;
        }
        decisionHandler(NavigationActionPolicy::cancel);
        // Once detached, a later callback navigation is still cancelled but reports nothing.
        if (session_)
            session_->finish(*action.request.url, std::nullopt);
    }

    void didFailProvisionalNavigation(WebView&, const WebError& error) override { failed(error); }
    void didFailNavigation(WebView&, const WebError& error) override { failed(error); }

    // A lost content process reloads the sign-in page instead of ending the session.
    void webContentProcessDidTerminate(WebView& view) override { view.reload(); }

    void webViewDidClose(WebView&) override
    {
        if (session_)
            session_->finish(std::nullopt, Error { Error::Code::canceledLogin, "The user closed the sign-in page." });
    }

private:
    void failed(const WebError& error)
    {
        // A load replaced by the next one, or stopped by a policy, is no failure of the page.
        if ((error.domain == g_quark_to_string(WEBKIT_NETWORK_ERROR) && error.code == WEBKIT_NETWORK_ERROR_CANCELLED)
            || (error.domain == g_quark_to_string(WEBKIT_POLICY_ERROR)
                && error.code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
            return;
        if (session_)
            session_->finish(std::nullopt,
                Error { Error::Code::canceledLogin, "The sign-in page could not be loaded: " + error.description });
    }

    WebKitWebAuthenticationSession* session_;
    std::string callbackScheme_;
};

namespace {

std::string lowercased(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

WebKitWebAuthenticationSession::WebKitWebAuthenticationSession(
    std::string url, std::optional<std::string> callbackUrlScheme, Completion completion)
    : WebAuthenticationSession(std::move(url), std::move(callbackUrlScheme), std::move(completion))
    , page_(std::make_shared<Page>(*this, lowercased(this->callbackUrlScheme().value_or(""))))
{
}

WebKitWebAuthenticationSession::~WebKitWebAuthenticationSession()
{
    // The web view, or the release queued by finish(), can keep Page alive after the session is
    // gone.
    page_->detach();
}

WebAuthenticationSession::Factory WebKitWebAuthenticationSession::factory()
{
    return [](std::string url, std::optional<std::string> callbackUrlScheme, Completion completion) {
        return std::make_unique<WebKitWebAuthenticationSession>(
            std::move(url), std::move(callbackUrlScheme), std::move(completion));
    };
}

bool WebKitWebAuthenticationSession::start()
{
    // A session starts at most once; a completed one never restarts.
    if (started_ || isCompleted())
        return false;
    started_ = true;
    // Only the WebKitGTK engine can show the page; on failure the session completes at once, with
    // no web view made.
    if (!dynamic_cast<WebKitEngine*>(WebEngine::installed().get())) {
        finish(std::nullopt,
            Error { Error::Code::presentationContextNotProvided, "The web engine has not been started." });
        return false;
    }
    auto address = URLComponents::parse(url());
    if (!address || (address->scheme() != "https" && address->scheme() != "http")) {
        finish(std::nullopt,
            Error { Error::Code::presentationContextInvalid, "The sign-in address is not a web address." });
        return false;
    }
    WebViewConfiguration configuration;
    configuration.websiteDataStore = prefersEphemeralWebBrowserSession() ? WebsiteDataStore::nonPersistentDataStore()
                                                                         : WebsiteDataStore::defaultDataStore();
    webView_ = std::make_shared<WebView>(ui::Rect {}, configuration);
    webView_->setNavigationDelegate(page_);
    webView_->setUIDelegate(page_);
    webView_->load({ url() });
    return true;
}

void WebKitWebAuthenticationSession::cancel()
{
    finish(std::nullopt, Error { Error::Code::canceledLogin, "The sign-in was cancelled." });
}

void WebKitWebAuthenticationSession::finish(std::optional<std::string> callbackUrl, std::optional<Error> error)
{
    // Detached before completing, so delegate events during or after the completion cannot finish
    // the session twice.
    page_->detach();
    complete(std::move(callbackUrl), std::move(error));
    // Closed as a later step: this may run inside the web view's own event.
    if (webView_)
        DispatchQueue::main().async([view = std::move(webView_)] {});
}

} // namespace platform
