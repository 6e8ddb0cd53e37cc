/*
 * Drives a real WebKit view against local HTTPS services started for each test. The first test
 * loads a scripted page with an iframe and a download, the second runs the devstack identity
 * provider through the application's browser sign-in, and the third follows a payment gateway's
 * script-driven card page. The fixture starts the engine or skips, and makes it accept the
 * devstack certificate. Tests then load pages and pump TestEnvironment until delegate counters or
 * view state show the expected step. The fixture's destructor clears the web authentication
 * factory that the sign-in test installs.
 */
#include "devstack/identity/IdentityProvider.h"
#include "devstack/payment/MerchantSignature.h"
#include "devstack/payment/PaymentGateway.h"
#include "devstack/payment/PaymentResultService.h"
#include "devstack/server/DevstackServer.h"
#include "devstack/server/testing/RunningService.h"
#include "devstack/server/testing/ScriptedService.h"
#include "platform/foundation/AppPaths.h"
#include "platform/oidc/BrowserSignIn.h"
#include "platform/oidc/Jwt.h"
#include "platform/testing/Seams.h"
#include "platform/web/webkit/WebKitWebAuthenticationSession.h"
#include "platform/web/webkit/testing/WebKitTestSupport.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <webkit/webkit.h>

#include <fstream>
#include <sstream>

using namespace platform;
using namespace platform::testing;
using devstack::testing::RunningService;
using devstack::testing::ScriptedService;

namespace {

// Writes every download into one folder and says how it ended.
struct DownloadsToFolder : RecordingWebDelegate, DownloadDelegate {
    // Destination folder for every download; the suggested filename is appended to it.
    std::filesystem::path folder;
    int downloadsFinished = 0;
    // Descriptions from downloadDidFail. The receipt step waits until either this or
    // downloadsFinished changes.
    std::vector<std::string> downloadFailures;

    // Responses WebKit can show go to the recording base class. The rest are recorded here and
    // turned into downloads.
    void decidePolicyForNavigationResponse(WebView& view, const NavigationResponse& response,
        std::function<void(NavigationResponsePolicy)> decisionHandler) override
    {
        if (response.canShowMIMEType) {
            RecordingWebDelegate::decidePolicyForNavigationResponse(view, response, std::move(decisionHandler));
            return;
        }
        responses.push_back(response);
        decisionHandler(NavigationResponsePolicy::download);
    }
    void navigationResponseDidBecomeDownload(WebView&, const NavigationResponse&, Download& download) override
    {
        // Downcasts shared_from_this, so the download reports to this same object, with its folder
        // and counters.
        download.setDelegate(std::dynamic_pointer_cast<DownloadsToFolder>(shared_from_this()));
    }
    void decideDestination(Download&, const WebResponse&, const std::string& suggestedFilename,
        std::function<void(std::optional<std::filesystem::path>)> completionHandler) override
    {
        // The suggested name is used as it is, e.g. "receipt.zip" lands at folder/receipt.zip.
        completionHandler(folder / suggestedFilename);
    }
    void downloadDidFail(Download&, const WebError& error) override { downloadFailures.push_back(error.description); }
    void downloadDidFinish(Download&) override { ++downloadsFinished; }
};

class WebKitLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skips the test when no WebKit engine can be started, leaving engine unset.
        TOLVEN_START_WEBKIT_OR_SKIP(env, engine);
        // Only the devstack certificate is allowed. A certificate from another authority stays
        // refused, as the stranger step checks.
        ASSERT_TRUE(engine->allowServerCertificate(devstack::prepareDevstackTls(dataRoot()).certificateFile));
    }
    // Runs even for skipped tests, so no factory is left over from the sign-in test.
    ~WebKitLoopbackTest() override { WebAuthenticationSession::setFactory({}); }

    TestEnvironment env;
    std::shared_ptr<WebKitEngine> engine;
};

// Reads the whole file as bytes. A file that cannot be opened yields an empty string.
std::string contentsOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST_F(WebKitLoopbackTest, TrustsTheDevstackCertificateForItsHostsAndTellsFramesApart)
{
    RunningService<ScriptedService> service;
    service->reply("GET", "/page", 200,
        R"(<p id="t">page</p><iframe src="/frame"></iframe><script src="/script.js"></script>)", "text/html");
    service->reply(
        "GET", "/script.js", 200, "document.getElementById('t').textContent += ' scripted';", "text/javascript");
    service->reply("GET", "/frame", 200, "<p>frame</p>", "text/html");
    service->on("GET", "/receipt", [](const httplib::Request&, httplib::Response& response) {
        // Not a PDF: WebKitGTK shows those in its own viewer.
        response.set_header("Content-Disposition", "attachment; filename=\"receipt.zip\"");
        response.set_content("PK-receipt", "application/zip");
    });
    auto delegate = std::make_shared<DownloadsToFolder>();
    delegate->folder = env.dataFolder();
    // An empty rect is enough because nothing is drawn; the view only loads and runs scripts.
    auto view = std::make_shared<WebView>(ui::Rect {}, WebViewConfiguration {});
    delegate->attach(*view);

    view->load({ service.url("/page") });
    // The delegate's counters grow over the whole test. finished == 1 means the main page, with
    // its frame and script, has loaded.
    ASSERT_TRUE(env.runUntil([&] { return delegate->finished == 1; }))
        << (delegate->failures.empty() ? "" : delegate->failures[0].description);
    // The script came over the same verified connection as the page.
    EXPECT_EQ(evaluate(env, *view, "document.getElementById('t').textContent"), nlohmann::json("page scripted"));
    // Finds the first recorded response whose full URL matches the path. It returns a copy,
    // because the vector grows during later loads.
    auto responseFor = [&](const std::string& path) {
        auto found = std::find_if(delegate->responses.begin(), delegate->responses.end(),
            [&](const auto& response) { return response.response.url == service.url(path); });
        return found == delegate->responses.end() ? std::optional<NavigationResponse>() : std::optional(*found);
    };
    ASSERT_TRUE(responseFor("/page") && responseFor("/frame"));
    EXPECT_TRUE(responseFor("/page")->isForMainFrame);
    EXPECT_EQ(responseFor("/page")->response.httpStatusCode, 200);
    EXPECT_FALSE(responseFor("/frame")->isForMainFrame);

    // A lost web process: the page is loaded from the service again.
    webkit_web_view_terminate_web_process(WebKitEngine::nativeView(*view));
    // Waits for both the termination callback and a second completed load before checking that the
    // script ran again.
    ASSERT_TRUE(env.runUntil([&] { return delegate->terminated == 1 && delegate->finished == 2; }));
    EXPECT_EQ(evaluate(env, *view, "document.getElementById('t').textContent"), nlohmann::json("page scripted"));

    // A response the page cannot show, turned into a download by the policy.
    view->load({ service.url("/receipt") });
    // Waits for either outcome, so a failed download ends the wait instead of timing out. The next
    // lines tell the two apart.
    ASSERT_TRUE(env.runUntil([&] { return delegate->downloadsFinished + delegate->downloadFailures.size() > 0; }));
    EXPECT_EQ(delegate->downloadsFinished, 1);
    EXPECT_EQ(contentsOf(env.dataFolder() / "receipt.zip"), "PK-receipt");

    // A server whose certificate comes from another authority is refused, not ignored.
    ScriptedService stranger;
    stranger.reply("GET", "/page", 200, "<p>stranger</p>", "text/html");
    // Certificates made for a fresh folder come from a new authority, one the engine was never
    // told to allow.
    stranger.start(devstack::DevCertificates::ensure(env.dataFolder() / "stranger"));
    // The download's own page load may still report its end (cancelled by
    // the policy) after this load starts: look for this page's failure.
    const std::string strangerPage = stranger.baseUrl() + "/page";
    auto strangerFailure = [&]() -> const WebError* {
        for (const auto& failure : delegate->failures) {
            if (failure.failingURL == strangerPage)
                return &failure;
        }
        return nullptr;
    };
    view->load({ strangerPage });
    ASSERT_TRUE(env.runUntil([&] { return strangerFailure() != nullptr; }));
    // Mostly the certificate error; now and then the engine reports the
    // refused handshake as a cancelled load instead. Either way no request
    // reached the server.
    EXPECT_THAT(strangerFailure()->code, ::testing::AnyOf(-1202, 19)) << strangerFailure()->description;
    // An empty request log shows the handshake was refused before any HTTP request reached the
    // server.
    EXPECT_TRUE(stranger.requestLog().forPath("/page").empty());
    stranger.stop();
}

TEST_F(WebKitLoopbackTest, BrowserSignInThroughTheProvidersRealPage)
{
    resetProviderClockForTesting();
    RunningService<devstack::IdentityProvider> provider;
    WebKitWebAuthenticationSession* shown = nullptr;
    // Keeps a raw pointer to the session the sign-in creates, so the test can reach its web view
    // while sign-in is still waiting.
    WebAuthenticationSession::setFactory(
        [&](std::string url, std::optional<std::string> scheme, WebAuthenticationSession::Completion completion) {
            auto session = std::make_unique<WebKitWebAuthenticationSession>(
                std::move(url), std::move(scheme), std::move(completion));
            shown = session.get();
            return session;
        });
    BrowserSignIn signIn(
        { provider.url(), devstack::IdentityProvider::defaultClientId, "openid profile email offline_access",
            devstack::IdentityProvider::defaultRedirectUri, "com.brantwick.tolven:/logout" });
    std::optional<OidcResult<Token>> result;
    signIn.browserSignIn([&](const OidcResult<Token>& outcome) { result = outcome; });

    // The user types into the provider's page.
    auto formShown = [&] {
        return shown && shown->webView() && !shown->webView()->isLoading()
            && shown->webView()->url().value_or("").find("/oauth2/v1/authorize") != std::string::npos;
    };
    ASSERT_TRUE(env.runUntil(formShown));
    // Fills the provider's fields by name and submits, as a user would. The outcome arrives
    // through the sign-in callback.
    shown->webView()->evaluateJavaScript("document.querySelector('[name=username]').value = 'kim.minsu@brantwick.com';"
                                         "document.querySelector('[name=password]').value = 'Tolven!2024';"
                                         "document.querySelector('form').submit();");
    ASSERT_TRUE(env.runUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(*result) << result->error().description;
    ASSERT_TRUE(result->value().idToken);
    EXPECT_EQ(decodeJwtClaims(*result->value().idToken)["email"], "kim.minsu@brantwick.com");

    // The logout page in an ephemeral session returns to the provider's host as a scheme.
    std::optional<std::string> loggedOut;
    // With "localhost" as the callback scheme, the logout redirect to "localhost:/logout" (the
    // URL-encoded parameter) ends the session as a callback instead of a navigation.
    auto logout = WebAuthenticationSession::make(
        provider.url("/oauth2/v1/logout?post_logout_redirect_uri=localhost%3A%2Flogout"), "localhost",
        [&](std::optional<std::string> callbackUrl, std::optional<WebAuthenticationSession::Error> error) {
            // An error is turned into a string starting "error: ", so the final comparison shows
            // its description.
            loggedOut = callbackUrl.value_or("error: " + (error ? error->description : std::string()));
        });
    logout->setPrefersEphemeralWebBrowserSession(true);
    ASSERT_TRUE(logout->start());
    ASSERT_TRUE(env.runUntil([&] { return loggedOut.has_value(); }));
    EXPECT_EQ(loggedOut, "localhost:/logout");
    resetProviderClockForTesting();
}

TEST_F(WebKitLoopbackTest, ThePaymentGatewaysScriptTakesTheFormToTheCardPageAndOnToTheResult)
{
    RunningService<devstack::PaymentGateway> gateway;
    RunningService<devstack::PaymentResultService> returnHost;
    // The same order values go into the plain hidden fields and into EncryptData.
    const devstack::PaymentOrderValues order { "15000", "PK202405060001", "tolven001m", "20240506134507" };
    auto field = [](const std::string& name, const std::string& value) {
        return "<input type=\"hidden\" name=\"" + name + "\" value=\"" + value + "\"/>";
    };
    // The shape of the application's payment page: no address of its own, the gateway's script, a form.
    auto page = "<html lang=\"ko\"><head><script src=\"" + gateway.url(devstack::PaymentGateway::scriptPath)
        + "?version=20240506\"></script>"
        + "<script>window.onload = function(){ smartropay.init({mode:\"REAL\"}); "
          "smartropay.payment({FormId:'tranMgr'}); };</script>"
        + "</head><body><form id=\"tranMgr\" name=\"tranMgr\" method=\"post\">" + field("GoodsName", "주차권 결제")
        + field("Amt", order.amt) + field("Moid", order.moid) + field("Mid", order.mid)
        + field("EdiDate", order.ediDate) + field("EncryptData", devstack::paymentEncryptData(order))
        + field("ReturnUrl", returnHost.url("/api/result")) + field("StopUrl", "https://tolven.example/stop")
        + "</form></body></html>";

    WebViewConfiguration configuration;
    // Lets the gateway's script open the pop-up window that the test later expects to close
    // itself.
    configuration.preferences.javaScriptCanOpenWindowsAutomatically = true;
    auto delegate = std::make_shared<RecordingWebDelegate>();
    // The delegate's policy cancels navigations with this scheme. The click below makes such a
    // request, checked through the recorded actions.
    delegate->cancelledSchemes = { "ispmobile" };
    auto view = std::make_shared<WebView>(ui::Rect {}, configuration);
    delegate->attach(*view);
    view->loadHTMLString(page);
    // The page has no address of its own, so arriving at the gateway's card page shows that its
    // script took the form there.
    ASSERT_TRUE(env.runUntil(
        [&] { return view->url() == gateway.url(devstack::PaymentGateway::cardPagePath) && !view->isLoading(); }));
    EXPECT_EQ(evaluate(env, *view, "document.getElementById('amount').innerText"), nlohmann::json("15,000원"));

    // The pop-up closes itself; the card application's link is left to the policy.
    view->evaluateJavaScript("document.getElementById('popup').click(); document.getElementById('isp').click();");
    ASSERT_TRUE(env.runUntil([&] { return delegate->closed.size() == 1; }));
    // rfind with position 0 is a prefix test on the last recorded action's URL.
    EXPECT_EQ(delegate->actions.back().request.url.value_or("").rfind("ispmobile://payment?tid=", 0), 0u);

    // A baseline, so the wait below needs a load that finishes after the pay click.
    auto finishedBefore = delegate->finished;
    view->evaluateJavaScript("document.getElementById('pay').click()");
    ASSERT_TRUE(env.runUntil([&] {
        return delegate->finished > finishedBefore && view->url().value_or("").find("/api/result") != std::string::npos;
    }));
    // The result page's body text is itself JSON, so it is parsed a second time to read
    // resultMessage.
    auto result = evaluate(env, *view, "document.body.innerText");
    ASSERT_TRUE(result && result->is_string());
    EXPECT_EQ(nlohmann::json::parse(result->get<std::string>())["resultMessage"], "SUCCESS");
    // at(0) throws if the gateway recorded no payment, which fails the test.
    EXPECT_EQ(gateway->payments().at(0).outcome, devstack::PaymentGateway::Outcome::approved);
}
