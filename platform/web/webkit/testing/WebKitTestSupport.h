#pragma once

#include "platform/web/WebView.h"
#include "platform/web/webkit/WebKitEngine.h"

#include "platform/foundation/testing/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::testing {

// Starts the WebKitGTK engine for a test, or skips the test with one line
// when there is no display (scripts/test starts one). The environment then
// runs GLib's main context while the test waits in runUntil(). The engine
// writes nothing into the test's folder, which goes when the test ends.
inline std::shared_ptr<WebKitEngine> startWebKitOrSkip(TestEnvironment& env)
{
    std::string whyNot;
    auto engine = WebKitEngine::start(whyNot);
    if (engine) {
        engine->keepDataInMemory();
        env.runGLibMainContextWhileWaiting();
    }
    return engine;
}

#define TOLVEN_START_WEBKIT_OR_SKIP(env, engine)                                                                       \
    do {                                                                                                               \
        engine = ::platform::testing::startWebKitOrSkip(env);                                                          \
        if (!engine)                                                                                                   \
            GTEST_SKIP() << "web engine tests skipped: no display for WebKitGTK";                                      \
    } while (false)

// Records what a web view tells its delegates and answers as a test sets.
struct RecordingWebDelegate : NavigationDelegate, UIDelegate, std::enable_shared_from_this<RecordingWebDelegate> {
    std::vector<NavigationAction> actions;
    std::vector<NavigationResponse> responses;
    std::vector<WebError> failures;
    std::vector<std::string> alerts;
    std::vector<std::shared_ptr<WebView>> popups;
    // The actions that asked for the popups, as createWebView heard them.
    std::vector<NavigationAction> popupActions;
    std::vector<WebView*> closed;
    int finished = 0;
    int terminated = 0;
    // Schemes whose navigations are cancelled.
    std::vector<std::string> cancelledSchemes;
    bool reloadAfterTermination = true;
    // A new window's navigation is cancelled and its request loaded into the
    // web view that asked, as the payment page does.
    bool loadNewWindowsHere = false;

    void decidePolicyForNavigationAction(WebView& view, const NavigationAction& action,
        std::function<void(NavigationActionPolicy)> decisionHandler) override
    {
        actions.push_back(action);
        if (loadNewWindowsHere && !action.targetFrame) {
            decisionHandler(NavigationActionPolicy::cancel);
            view.load(action.request);
            return;
        }
        for (const auto& scheme : cancelledSchemes) {
            if (action.request.url && action.request.url->starts_with(scheme + ":")) {
                decisionHandler(NavigationActionPolicy::cancel);
                return;
            }
        }
        decisionHandler(NavigationActionPolicy::allow);
    }
    void decidePolicyForNavigationResponse(WebView&, const NavigationResponse& response,
        std::function<void(NavigationResponsePolicy)> decisionHandler) override
    {
        responses.push_back(response);
        decisionHandler(NavigationResponsePolicy::allow);
    }
    void didFinishNavigation(WebView&) override { ++finished; }
    void didFailProvisionalNavigation(WebView&, const WebError& error) override { failures.push_back(error); }
    void didFailNavigation(WebView&, const WebError& error) override { failures.push_back(error); }
    void webContentProcessDidTerminate(WebView& view) override
    {
        ++terminated;
        if (reloadAfterTermination)
            view.reload();
    }
    std::shared_ptr<WebView> createWebView(WebView&, const WebViewConfiguration& configuration,
        const NavigationAction& action, const WindowFeatures&) override
    {
        popupActions.push_back(action);
        auto popup = std::make_shared<WebView>(ui::Rect {}, configuration);
        popup->setNavigationDelegate(std::static_pointer_cast<NavigationDelegate>(shared_from_this()));
        popup->setUIDelegate(std::static_pointer_cast<UIDelegate>(shared_from_this()));
        popups.push_back(popup);
        return popup;
    }
    void webViewDidClose(WebView& view) override { closed.push_back(&view); }
    void runJavaScriptAlertPanel(
        WebView&, const std::string& message, const FrameInfo&, std::function<void()> completionHandler) override
    {
        alerts.push_back(message);
        completionHandler();
    }

    void attach(WebView& view)
    {
        view.setNavigationDelegate(std::static_pointer_cast<NavigationDelegate>(shared_from_this()));
        view.setUIDelegate(std::static_pointer_cast<UIDelegate>(shared_from_this()));
    }
};

// The value of `script` in `view`, once the engine answered.
inline std::optional<nlohmann::json> evaluate(TestEnvironment& env, WebView& view, const std::string& script)
{
    bool answered = false;
    std::optional<nlohmann::json> value;
    view.evaluateJavaScript(script, [&](std::optional<nlohmann::json> result, std::optional<WebError>) {
        answered = true;
        value = std::move(result);
    });
    EXPECT_TRUE(env.runUntil([&] { return answered; })) << script;
    return value;
}

} // namespace platform::testing
