#pragma once

#include "platform/ui/View.h"
#include "platform/web/WebEngine.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class WebView;

// Decides where a web view may go and hears how its loads end. Every call
// arrives on the main queue; each decision handler must be called exactly
// once, now or later on the main queue (one dropped unanswered cancels).
class NavigationDelegate {
public:
    virtual ~NavigationDelegate() = default;

    virtual void decidePolicyForNavigationAction(
        WebView&, const NavigationAction&, std::function<void(NavigationActionPolicy)> decisionHandler)
    {
        decisionHandler(NavigationActionPolicy::allow);
    }
    virtual void decidePolicyForNavigationResponse(
        WebView&, const NavigationResponse&, std::function<void(NavigationResponsePolicy)> decisionHandler)
    {
        decisionHandler(NavigationResponsePolicy::allow);
    }
    virtual void didFinishNavigation(WebView&) { }
    // The load failed before the page's first data arrived.
    virtual void didFailProvisionalNavigation(WebView&, const WebError&) { }
    virtual void didFailNavigation(WebView&, const WebError&) { }
    // The engine's process for the page ended; the page is blank until reloaded.
    virtual void webContentProcessDidTerminate(WebView&) { }
    // Set the download's delegate here to decide where it goes.
    virtual void navigationActionDidBecomeDownload(WebView&, const NavigationAction&, Download&) { }
    virtual void navigationResponseDidBecomeDownload(WebView&, const NavigationResponse&, Download&) { }
};

// Opens and closes windows for a web view's scripts and shows their alerts,
// on the main queue.
class UIDelegate {
public:
    virtual ~UIDelegate() = default;

    // A new web view made with `configuration` exactly, which the engine then
    // loads the new window's content into; nullptr refuses the window. The
    // caller keeps the returned web view alive for as long as it shows.
    virtual std::shared_ptr<WebView> createWebView(
        WebView&, const WebViewConfiguration&, const NavigationAction&, const WindowFeatures&)
    {
        return nullptr;
    }
    // The page's script asked to close its window (window.close()).
    virtual void webViewDidClose(WebView&) { }
    // The page's script waits until `completionHandler` runs. Confirm and
    // prompt panels are answered "no" by the engine.
    virtual void runJavaScriptAlertPanel(
        WebView&, const std::string& /*message*/, const FrameInfo&, std::function<void()> completionHandler)
    {
        completionHandler();
    }
};

// A view that shows web pages, shaped like the platform's web view, on the
// installed web engine. Make it with std::make_shared. Delegates are held
// weakly. Call it on the main queue only.
class WebView final : public ui::View, private WebPageClient {
public:
    WebView(const ui::Rect& frame, WebViewConfiguration configuration);
    ~WebView() override;

    std::string className() const override { return "WKWebView"; }

    const WebViewConfiguration& configuration() const { return configuration_; }
    std::shared_ptr<NavigationDelegate> navigationDelegate() const { return navigationDelegate_.lock(); }
    void setNavigationDelegate(std::weak_ptr<NavigationDelegate> delegate)
    {
        navigationDelegate_ = std::move(delegate);
    }
    std::shared_ptr<UIDelegate> uiDelegate() const { return uiDelegate_.lock(); }
    void setUIDelegate(std::weak_ptr<UIDelegate> delegate) { uiDelegate_ = std::move(delegate); }

    void load(const WebRequest& request);
    // The page's address is `baseURL`, or "about:blank" without one.
    void loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL = std::nullopt);
    void reload();
    // Runs `script` in the page's main frame; the completion, when given, gets
    // its value or an error once, on the main queue.
    void evaluateJavaScript(const std::string& script, JavaScriptCompletion completion = {});

    std::optional<std::string> url() const;
    bool isLoading() const;

    // The engine's page, for the engine and its tests.
    WebPage& page() { return *page_; }

    void layoutSubviews() override;

private:
    // WebPageClient
    void decidePolicyForNavigationAction(
        const NavigationAction& action, std::function<void(NavigationActionPolicy)> decisionHandler) override;
    void decidePolicyForNavigationResponse(
        const NavigationResponse& response, std::function<void(NavigationResponsePolicy)> decisionHandler) override;
    void didFinishNavigation() override;
    void didFailProvisionalNavigation(const WebError& error) override;
    void didFailNavigation(const WebError& error) override;
    void webContentProcessDidTerminate() override;
    void navigationActionDidBecomeDownload(const NavigationAction& action, Download& download) override;
    void navigationResponseDidBecomeDownload(const NavigationResponse& response, Download& download) override;
    WebPage* createWebView(const WebViewConfiguration& configuration, const NavigationAction& action,
        const WindowFeatures& features) override;
    void webViewDidClose() override;
    void runJavaScriptAlertPanel(
        const std::string& message, const FrameInfo& frame, std::function<void()> completion) override;
    ui::View& pageView() override { return *this; }

    WebViewConfiguration configuration_;
    std::weak_ptr<NavigationDelegate> navigationDelegate_;
    std::weak_ptr<UIDelegate> uiDelegate_;
    // The page whose new window this view was made to be, if any.
    WebPage* openedBy_ = nullptr;
    std::unique_ptr<WebPage> page_;
};

} // namespace platform
