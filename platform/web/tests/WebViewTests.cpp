/*
 * Tests that drive WebView against FakeWebEngine. Each test makes its own environment and engine.
 * ScriptedNavigation and PopupKeeper act as delegates, and a test flips their fields between cases
 * to decide how, and whether, each request gets answered. TestEnvironment::runUntilIdle() drains
 * the main queue, so answers given later or failures reported later land before the expectations
 * that follow it.
 */
#include "platform/web/WebView.h"
#include "platform/web/testing/FakeWebEngine.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/testing/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace platform;

namespace {

// Answers as scripted: a fixed policy, later (on the main queue), twice, or never.
struct ScriptedNavigation : NavigationDelegate {
    // How decidePolicyForNavigationAction answers: at once, from a main-queue step, once and then
    // again with a different policy, or by dropping the handler unanswered.
    enum class Style { now, later, twice, never } style = Style::now;
    NavigationActionPolicy policy = NavigationActionPolicy::allow;
    int finished = 0;
    std::vector<std::string> failures;

    void decidePolicyForNavigationAction(
        WebView&, const NavigationAction&, std::function<void(NavigationActionPolicy)> decisionHandler) override
    {
        switch (style) {
        case Style::now: decisionHandler(policy); break;
        case Style::later:
            // The policy is captured by value, so the deferred answer is the one set when the
            // action was asked, whatever the field holds by the time the step runs.
            DispatchQueue::main().async([decisionHandler, policy = policy] { decisionHandler(policy); });
            break;
        // The second call asks for a download; the case table expects the first answer (allow) to
        // stand and only one decision to be recorded.
        case Style::twice:
            decisionHandler(policy);
            decisionHandler(NavigationActionPolicy::download);
            break;
        case Style::never: break;
        }
    }
    void didFinishNavigation(WebView&) override { ++finished; }
    void didFailProvisionalNavigation(WebView&, const WebError& error) override
    {
        failures.push_back(error.description);
    }
};

// Opens pop-ups into web views it keeps, and drops each when it asks to close.
struct PopupKeeper : UIDelegate {
    bool useSuppliedConfiguration = true;
    std::vector<std::shared_ptr<WebView>> popups;
    bool dropsAlerts = false;

    std::shared_ptr<WebView> createWebView(
        WebView&, const WebViewConfiguration& configuration, const NavigationAction&, const WindowFeatures&) override
    {
        auto popup = std::make_shared<WebView>(
            ui::Rect {}, useSuppliedConfiguration ? configuration : WebViewConfiguration {});
        popups.push_back(popup);
        return popup;
    }
    void webViewDidClose(WebView& view) override
    {
        // This can remove the last reference to the view that is calling out; the popup test
        // checks that this is survivable.
        std::erase_if(popups, [&](const auto& popup) { return popup.get() == &view; });
    }
    void runJavaScriptAlertPanel(
        WebView&, const std::string&, const FrameInfo&, std::function<void()> completionHandler) override
    {
        // With dropsAlerts set, the completion handler is destroyed uncalled.
        if (!dropsAlerts)
            completionHandler();
    }
};

// A navigation action for `url` whose target frame is built from true, standing for the main
// frame.
NavigationAction mainFrameAction(const std::string& url)
{
    return { { url }, FrameInfo { true } };
}

} // namespace

TEST(WebView, EveryNavigationIsAnsweredExactlyOnce)
{
    TestEnvironment env;
    FakeWebEngine engine;
    auto view = std::make_shared<WebView>(ui::Rect {}, WebViewConfiguration {});
    auto& page = FakeWebEngine::pageOf(*view);

    // Without a delegate everything is allowed.
    EXPECT_EQ(page.simulateNavigationAction(mainFrameAction("https://a.example/")), NavigationActionPolicy::allow);

    auto delegate = std::make_shared<ScriptedNavigation>();
    view->setNavigationDelegate(delegate);
    // atOnce is what simulateNavigationAction returns synchronously, nullopt while the answer is
    // still pending; finally is the last recorded decision once the main queue has drained.
    struct Case {
        ScriptedNavigation::Style style;
        NavigationActionPolicy policy;
        std::optional<NavigationActionPolicy> atOnce;
        NavigationActionPolicy finally;
    };
    const Case cases[] = {
        { ScriptedNavigation::Style::now, NavigationActionPolicy::cancel, NavigationActionPolicy::cancel,
            NavigationActionPolicy::cancel },
        { ScriptedNavigation::Style::later, NavigationActionPolicy::allow, std::nullopt,
            NavigationActionPolicy::allow },
        { ScriptedNavigation::Style::twice, NavigationActionPolicy::allow, NavigationActionPolicy::allow,
            NavigationActionPolicy::allow },
        // A handler dropped unanswered cancels rather than leave the page waiting.
        { ScriptedNavigation::Style::never, NavigationActionPolicy::allow, NavigationActionPolicy::cancel,
            NavigationActionPolicy::cancel },
    };
    for (const auto& c : cases) {
        // Case failures are labelled with the style's enum index.
        SCOPED_TRACE(static_cast<int>(c.style));
        delegate->style = c.style;
        delegate->policy = c.policy;
        // Counting decisions first makes each case, including the one that answers twice, prove
        // that exactly one decision was added.
        auto before = page.actionDecisions().size();
        EXPECT_EQ(page.simulateNavigationAction(mainFrameAction("https://a.example/")), c.atOnce);
        env.runUntilIdle();
        ASSERT_EQ(page.actionDecisions().size(), before + 1);
        EXPECT_EQ(page.actionDecisions().back(), c.finally);
    }

    // The view holds its delegate weakly: once it is gone, the defaults answer.
    delegate.reset();
    // Once the delegate has been reset, the default answer, allow, comes back synchronously.
    EXPECT_EQ(page.simulateNavigationAction(mainFrameAction("https://a.example/")), NavigationActionPolicy::allow);
}

TEST(WebView, PopupsAreWebViewsMadeWithTheSuppliedConfiguration)
{
    TestEnvironment env;
    FakeWebEngine engine;
    WebViewConfiguration configuration;
    configuration.preferences.javaScriptCanOpenWindowsAutomatically = true;
    // Built at 390×844, so the engine's page reports that size.
    auto opener = std::make_shared<WebView>(ui::Rect { {}, { 390, 844 } }, configuration);
    auto& page = FakeWebEngine::pageOf(*opener);
    EXPECT_EQ(page.size(), std::make_pair(390.0, 844.0));
    // No target frame, as for an action that opens a new window.
    const NavigationAction windowOpen { { "https://pg.example/popup" }, std::nullopt };

    EXPECT_EQ(page.simulateWindowOpen(windowOpen), nullptr) << "no UI delegate, no window";

    auto ui = std::make_shared<PopupKeeper>();
    opener->setUIDelegate(ui);
    auto* popupPage = page.simulateWindowOpen(windowOpen);
    ASSERT_NE(popupPage, nullptr);
    // The engine side sees the opener through the configuration it was handed.
    EXPECT_EQ(popupPage->configuration().openingPage, &page);
    EXPECT_TRUE(popupPage->configuration().preferences.javaScriptCanOpenWindowsAutomatically);
    // The popup's own configuration no longer names its opener.
    EXPECT_EQ(ui->popups.front()->configuration().openingPage, nullptr);

    // From here on, createWebView builds its view from a default configuration, yet still keeps
    // that view in popups.
    ui->useSuppliedConfiguration = false;
    EXPECT_EQ(page.simulateWindowOpen(windowOpen), nullptr) << "a view of another configuration cannot take the window";

    // The delegate drops the last reference to the closing view while it is told.
    ui->popups.front()->setUIDelegate(ui);
    popupPage->simulateWindowClose();
    env.runUntilIdle();
    // Two popups were kept: the accepted one and the refused one. Closing the first leaves one.
    // The engine still holds the opener's page and the refused popup's page, so it counts two.
    EXPECT_EQ(ui->popups.size(), 1u);
    EXPECT_EQ(engine.pages().size(), 2u);
}

TEST(WebView, AlertsAndDownloadsAlwaysGetAnAnswer)
{
    TestEnvironment env;
    FakeWebEngine engine;
    auto view = std::make_shared<WebView>(ui::Rect {}, WebViewConfiguration {});
    auto& page = FakeWebEngine::pageOf(*view);
    // With no UI delegate, the alert is still reported as answered.
    EXPECT_TRUE(*page.simulateAlert("no delegate"));
    auto ui = std::make_shared<PopupKeeper>();
    view->setUIDelegate(ui);
    EXPECT_TRUE(*page.simulateAlert("answered"));
    ui->dropsAlerts = true;
    EXPECT_TRUE(*page.simulateAlert("dropped")) << "the page's script would wait for ever";

    // A download whose navigation delegate gives it no delegate is cancelled.
    const NavigationResponse attachment { { "https://a.example/receipt.pdf", 200, "application/pdf", "receipt.pdf" } };
    // downloadDestination is an optional holding an optional path. The outer value is set once a
    // destination has been decided; an empty inner value means the download was cancelled.
    page.simulateDownload(attachment);
    ASSERT_TRUE(page.downloadDestination());
    EXPECT_FALSE(*page.downloadDestination());

    // Deriving from enable_shared_from_this lets the delegate hand itself to the download as a
    // shared_ptr. This requires it to be owned by one, as at the next make_shared.
    struct ToTemporary : NavigationDelegate, DownloadDelegate, std::enable_shared_from_this<ToTemporary> {
        std::string suggested;
        void navigationResponseDidBecomeDownload(WebView&, const NavigationResponse&, Download& download) override
        {
            download.setDelegate(std::static_pointer_cast<DownloadDelegate>(shared_from_this()));
        }
        void decideDestination(Download&, const WebResponse&, const std::string& suggestedFilename,
            std::function<void(std::optional<std::filesystem::path>)> completionHandler) override
        {
            suggested = suggestedFilename;
            // The suggested name "receipt.pdf" becomes "/tmp/receipt.pdf".
            completionHandler(std::filesystem::path("/tmp") / suggestedFilename);
        }
    };
    auto downloads = std::make_shared<ToTemporary>();
    view->setNavigationDelegate(downloads);
    page.simulateDownload(attachment);
    EXPECT_EQ(downloads->suggested, "receipt.pdf");
    EXPECT_EQ(page.downloadDestination(), std::optional(std::optional(std::filesystem::path("/tmp/receipt.pdf"))));
}

TEST(WebView, WithoutAnEngineLoadsFailLaterAndSaySo)
{
    TestEnvironment env;
    // Installing nullptr leaves the view without an engine behind it.
    WebEngine::install(nullptr);
    auto view = std::make_shared<WebView>(ui::Rect {}, WebViewConfiguration {});
    auto delegate = std::make_shared<ScriptedNavigation>();
    view->setNavigationDelegate(delegate);
    view->loadHTMLString("<p>hi</p>");
    std::optional<WebError> scriptError;
    view->evaluateJavaScript(
        "1", [&](std::optional<nlohmann::json>, std::optional<WebError> error) { scriptError = error; });
    // Nothing is reported synchronously: both the load failure and the script error arrive on
    // main-queue steps.
    EXPECT_TRUE(delegate->failures.empty());
    EXPECT_FALSE(scriptError);
    env.runUntilIdle();
    EXPECT_EQ(delegate->failures, std::vector<std::string> { "No web engine is installed." });
    ASSERT_TRUE(scriptError);
    // A failed load never counts as finished.
    EXPECT_EQ(delegate->finished, 0);

    // Destroyed with its failure still queued: nothing is told.
    view->load({ "https://a.example/" });
    view.reset();
    env.runUntilIdle();
    EXPECT_EQ(delegate->failures.size(), 1u);
}
