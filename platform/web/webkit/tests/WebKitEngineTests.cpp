#include "platform/web/webkit/testing/WebKitTestSupport.h"

#include <nlohmann/json.hpp>
#include <webkit/webkit.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <thread>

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

// A plain HTTP server on loopback: "/form" holds a form that posts into a
// new window, "/echo" shows the method and the body it was sent.
class EchoServer {
public:
    EchoServer()
    {
        server_.Get("/form", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(
                R"(<!DOCTYPE html><meta charset="utf-8"><form method="post" action="/echo#sent" target="_blank">
<input type="hidden" name="Amt" value="15000"><input type="hidden" name="GoodsName" value="주차권 결제">
<input type="hidden" name="Note" value="a&amp;b=c+d"><button id="send">pay</button></form>)",
                "text/html; charset=utf-8");
        });
        auto echo = [](const httplib::Request& request, httplib::Response& response) {
            std::string body;
            for (char c : request.body)
                body += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : std::string(1, c);
            response.set_content(
                "<!DOCTYPE html><p id=\"method\">" + request.method + "</p><pre id=\"body\">" + body + "</pre>",
                "text/html");
        };
        server_.Get("/echo", echo);
        server_.Post("/echo", echo);
        // One request a connection: stopping never waits out a kept-alive one.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~EchoServer()
    {
        server_.stop();
        thread_.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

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
    configuration.userContentController->addUserScript(
        { markingScript, UserScriptInjectionTime::atDocumentStart, true });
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

TEST_F(WebKitEngineTest, AnHTMLStringWithANulCharacterLoadsWhole)
{
    static constexpr char html[] = "<p id=\"a\">x\0y</p><p id=\"b\">after</p>";
    auto view = makeView();
    ASSERT_TRUE(loadAndWait(*view, std::string(html, sizeof html - 1)));
    EXPECT_EQ(evaluate(env, *view, "document.getElementById('b') && document.getElementById('b').textContent"),
        nlohmann::json("after"));
}

TEST_F(WebKitEngineTest, AFormPostedIntoANewWindowLoadsAsThePostItWas)
{
    const std::string body = "Amt=15000&GoodsName=%EC%A3%BC%EC%B0%A8%EA%B6%8C+%EA%B2%B0%EC%A0%9C&Note=a%26b%3Dc%2Bd";
    EchoServer server;
    // The delegate loads the new window's request into the page that asked,
    // as the payment page does, or lets the window open.
    for (bool loadHere : { true, false }) {
        SCOPED_TRACE(loadHere ? "loaded here" : "in a new window");
        delegate = std::make_shared<RecordingWebDelegate>();
        delegate->loadNewWindowsHere = loadHere;
        WebViewConfiguration configuration;
        configuration.preferences.javaScriptCanOpenWindowsAutomatically = true;
        auto view = makeView(configuration);
        view->load({ server.url("/form") });
        ASSERT_TRUE(env.runUntil([&] { return delegate->finished == 1; }));

        view->evaluateJavaScript("document.getElementById('send').click()");
        ASSERT_TRUE(env.runUntil([&] { return delegate->finished == 2; }));
        ASSERT_EQ(delegate->popups.size(), loadHere ? 0u : 1u);
        auto& shown = loadHere ? *view : *delegate->popups.front();
        EXPECT_EQ(shown.url(), server.url("/echo#sent"));
        EXPECT_EQ(evaluate(env, shown, "document.getElementById('method').textContent"), nlohmann::json("POST"));
        EXPECT_EQ(evaluate(env, shown, "document.getElementById('body').textContent"), nlohmann::json(body));

        // The new window's action carried the post, and so did the window made
        // for it and the load it became; the blank page a loaded post goes
        // from was never the delegate's to decide.
        auto newWindow = std::find_if(
            delegate->actions.begin(), delegate->actions.end(), [](const auto& action) { return !action.targetFrame; });
        ASSERT_NE(newWindow, delegate->actions.end());
        EXPECT_EQ(newWindow->request.url, server.url("/echo#sent"));
        EXPECT_EQ(newWindow->request.httpMethod, "POST");
        EXPECT_EQ(newWindow->request.httpBody, body);
        ASSERT_EQ(delegate->popupActions.size(), loadHere ? 0u : 1u);
        for (const auto& action : delegate->popupActions) {
            EXPECT_EQ(action.request.url, server.url("/echo#sent"));
            EXPECT_EQ(action.request.httpMethod, "POST");
            EXPECT_EQ(action.request.httpBody, body);
        }
        ASSERT_EQ(delegate->actions.end() - newWindow, 2);
        EXPECT_EQ(delegate->actions.back().request.httpMethod, "POST");
        EXPECT_EQ(delegate->actions.back().request.httpBody, body);
        // WebKitGTK calls a new window's first load no form submission.
        if (loadHere) {
            EXPECT_EQ(delegate->actions.back().navigationType, NavigationType::formSubmitted);
        }
        EXPECT_TRUE(delegate->failures.empty());
    }
}

// A test's folder goes when the test ends, and the engine's network process
// writes a persistent store's files on queues of its own, later than a test
// can see: under test, the default store keeps its data in memory and its
// folder is never made.
TEST_F(WebKitEngineTest, UnderTestTheDefaultStoreWritesNothingToItsFolder)
{
    auto store = WebsiteDataStore::defaultDataStore();
    ASSERT_TRUE(store->isPersistent());
    auto view = makeView();
    view->loadHTMLString("<script>localStorage.setItem('k', 'v');</script><p>stored</p>", "https://tolven.test/");
    ASSERT_TRUE(env.runUntil([&] { return delegate->finished == 1; }));
    EXPECT_EQ(evaluate(env, *view, "localStorage.getItem('k')"), nlohmann::json("v"));
    EXPECT_FALSE(std::filesystem::exists(*store->folder())) << "the engine made " << *store->folder();
}
