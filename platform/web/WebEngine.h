#pragma once

#include "platform/web/WebDownload.h"
#include "platform/web/WebNavigation.h"
#include "platform/web/WebViewConfiguration.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

namespace ui {
class View;
}

// A script's value: a text, number, boolean, null, list or object. Absent for
// undefined.
using JavaScriptCompletion = std::function<void(std::optional<nlohmann::json> result, std::optional<WebError> error)>;

// What a page tells its web view. The engine calls these on the main thread,
// while the main queue is run there; a decision handler may be answered later
// on the main queue.
class WebPageClient {
public:
    virtual ~WebPageClient() = default;

    virtual void decidePolicyForNavigationAction(
        const NavigationAction& action, std::function<void(NavigationActionPolicy)> decisionHandler)
        = 0;
    virtual void decidePolicyForNavigationResponse(
        const NavigationResponse& response, std::function<void(NavigationResponsePolicy)> decisionHandler)
        = 0;
    virtual void didFinishNavigation() = 0;
    virtual void didFailProvisionalNavigation(const WebError& error) = 0;
    virtual void didFailNavigation(const WebError& error) = 0;
    virtual void webContentProcessDidTerminate() = 0;
    virtual void navigationActionDidBecomeDownload(const NavigationAction& action, Download& download) = 0;
    virtual void navigationResponseDidBecomeDownload(const NavigationResponse& response, Download& download) = 0;

    // The page of the web view that becomes the new window, made with
    // `configuration` (which names the opening page), or nullptr to refuse.
    virtual WebPage* createWebView(
        const WebViewConfiguration& configuration, const NavigationAction& action, const WindowFeatures& features)
        = 0;
    virtual void webViewDidClose() = 0;
    // The page's script waits until `completion` runs.
    virtual void runJavaScriptAlertPanel(
        const std::string& message, const FrameInfo& frame, std::function<void()> completion)
        = 0;

    // The view that shows the page on screen; it outlives the page.
    virtual ui::View& pageView() = 0;
};

// One page of an engine, owned by its web view.
class WebPage {
public:
    virtual ~WebPage() = default;

    virtual void load(const WebRequest& request) = 0;
    // Without a base address the page's address is "about:blank".
    virtual void loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL) = 0;
    virtual void reload() = 0;
    // The completion, when given, runs once on the main queue.
    virtual void evaluateJavaScript(const std::string& script, JavaScriptCompletion completion) = 0;
    virtual std::optional<std::string> url() const = 0;
    virtual bool isLoading() const = 0;
    // Follows the web view's size on screen.
    virtual void setSize(double width, double height) = 0;
};

// Makes pages. Installed once for the process (the WebKitGTK engine, or a
// test's fake); without one, web views load nothing and report why.
class WebEngine {
public:
    virtual ~WebEngine() = default;
    virtual std::unique_ptr<WebPage> makePage(WebPageClient& client, const WebViewConfiguration& configuration) = 0;

    static std::shared_ptr<WebEngine> installed();
    // nullptr removes the installed engine.
    static void install(std::shared_ptr<WebEngine> engine);
};

} // namespace platform
