#include "platform/web/webkit/testing/WebKitTestSupport.h"

#include <nlohmann/json.hpp>
#include <webkit/webkit.h>

#include <gtest/gtest.h>

using namespace platform;
using namespace platform::testing;

namespace {

// The user script marks the document before the page's own script reads the mark.
constexpr const char* markingScript = "document.documentElement.dataset.mark = 'injected';";

const char* const page = R"(<html><body><p id="text">안녕 web</p>
<a id="card" href="ispmobile://pay?x=1">pay</a>
<script>
document.getElementById('text').textContent += ' ' + document.documentElement.dataset.mark;
</script></body></html>)";

class WebKitEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOLVEN_START_WEBKIT_OR_SKIP(env, engine);
        delegate = std::make_shared<RecordingWebDelegate>();
    }

    std::shared_ptr<WebView> makeView(WebViewConfiguration configuration = {})
    {
        auto view = std::make_shared<WebView>(ui::Rect { {}, { 390, 844 } }, std::move(configuration));
        delegate->attach(*view);
        return view;
    }

    bool loadAndWait(WebView& view, const std::string& html)
    {
        auto before = delegate->finished;
        view.loadHTMLString(html);
        return env.runUntil([&] { return delegate->finished > before; });
    }

    TestEnvironment env;
    std::shared_ptr<WebKitEngine> engine;
    std::shared_ptr<RecordingWebDelegate> delegate;
};

} // namespace

TEST_F(WebKitEngineTest, LoadsWithUserScriptsEvaluatesAndIgnoresCustomSchemes)
{
    WebViewConfiguration configuration;
    configuration.userContentController->addUserScript({ markingScript, UserScriptInjectionTime::atDocumentStart, true });
    auto view = makeView(configuration);
    ASSERT_TRUE(loadAndWait(*view, page));
    ASSERT_FALSE(delegate->actions.empty());
    EXPECT_EQ(delegate->actions.front().request.url, "about:blank") << "an HTML string without a base is about:blank";
    EXPECT_EQ(view->url(), "about:blank");
    EXPECT_EQ(evaluate(env, *view, "document.body.innerText"), nlohmann::json("안녕 web injected\n\npay"));
    EXPECT_EQ(evaluate(env, *view, "({a: [1, true, null]})"), nlohmann::json::parse(R"({"a":[1,true,null]})"));
    EXPECT_EQ(evaluate(env, *view, "undefined"), std::nullopt);

    // A custom scheme reaches the decision; ignored there, the page lives on.
    delegate->cancelledSchemes = { "ispmobile" };
    view->evaluateJavaScript("document.getElementById('card').click()");
    ASSERT_TRUE(env.runUntil([&] { return delegate->actions.back().request.url == "ispmobile://pay?x=1"; }));
    EXPECT_EQ(delegate->actions.back().navigationType, NavigationType::linkActivated);
    ASSERT_TRUE(delegate->actions.back().targetFrame);
    EXPECT_EQ(evaluate(env, *view, "document.getElementById('text').textContent"), nlohmann::json("안녕 web injected"));
    EXPECT_TRUE(delegate->failures.empty());

    // An alert holds the script until the delegate's completion runs.
    view->evaluateJavaScript("alert('결제'); document.title = 'after';");
    ASSERT_TRUE(env.runUntil([&] { return !delegate->alerts.empty(); }));
    EXPECT_EQ(delegate->alerts.front(), "결제");
    EXPECT_EQ(evaluate(env, *view, "document.title"), nlohmann::json("after"));
}

TEST_F(WebKitEngineTest, ScriptsOpenPopupsThatCloseThemselves)
{
    WebViewConfiguration configuration;
    configuration.preferences.javaScriptCanOpenWindowsAutomatically = true;
    auto view = makeView(configuration);
    ASSERT_TRUE(loadAndWait(*view, R"(<a id="blank" href="about:blank#new" target="_blank">new</a>)"));

    // window.open from a timer, no tap: straight to the UI delegate.
    view->evaluateJavaScript("setTimeout(() => { window.popup = window.open('about:blank#popup'); }, 0)");
    ASSERT_TRUE(env.runUntil([&] { return delegate->popups.size() == 1 && delegate->finished >= 2; }));
    auto popup = delegate->popups.front();
    EXPECT_EQ(evaluate(env, *popup, "location.hash"), nlohmann::json("#popup"));
    // Freed with its web view: the engine holds no reference of its own.
    auto* nativePopup = WebKitEngine::nativeView(*popup);
    g_object_add_weak_pointer(G_OBJECT(nativePopup), reinterpret_cast<gpointer*>(&nativePopup));
    popup->evaluateJavaScript("window.close()");
    ASSERT_TRUE(env.runUntil([&] { return !delegate->closed.empty(); }));
    EXPECT_EQ(delegate->closed.front(), popup.get());
    delegate->popups.clear();
    popup.reset();
    EXPECT_TRUE(env.runUntil([&] { return nativePopup == nullptr; }));

    // A link with a blank target asks first, as an action without a target frame.
    view->evaluateJavaScript("document.getElementById('blank').click()");
    ASSERT_TRUE(env.runUntil([&] { return delegate->popups.size() == 1; }));
    auto newWindow = std::find_if(delegate->actions.begin(), delegate->actions.end(),
        [](const auto& action) { return action.request.url == "about:blank#new"; });
    ASSERT_NE(newWindow, delegate->actions.end());
    EXPECT_FALSE(newWindow->targetFrame);
}

TEST_F(WebKitEngineTest, ALostContentProcessIsReportedAndTheReloadShowsThePageAgain)
{
    auto view = makeView();
    ASSERT_TRUE(loadAndWait(*view, "<p>still here</p>"));
    webkit_web_view_terminate_web_process(WebKitEngine::nativeView(*view));
    ASSERT_TRUE(env.runUntil([&] { return delegate->terminated == 1 && delegate->finished == 2; }));
    EXPECT_EQ(evaluate(env, *view, "document.body.innerText"), nlohmann::json("still here"));
}
