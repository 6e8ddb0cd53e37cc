#include "ParkingFixture.h"

#include "platform/foundation/AppPaths.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/Animation.h"

#include <nlohmann/json.hpp>

using namespace tolven;
using namespace tolven::testing;
using namespace platform::ui;
using platform::FakeWebEngine;
using platform::FakeWebPage;
using platform::FrameInfo;
using platform::NavigationAction;
using platform::NavigationActionPolicy;
using nlohmann::json;

namespace {

constexpr const char* kWebHost = "mcard.test";
constexpr const char* kReturnHost = "pay.test:8443";
constexpr const char* kScriptHost = "pg.test";
const std::string kReturnPage = std::string("https://") + kReturnHost + "/api/result";
const std::string kStopAddress = std::string("https://") + kWebHost + "/stop";

// The payment page as the pay button opens it, on the fake engine.
class ParkingPaymentTest : public ParkingTest {
protected:
    ParkingPaymentTest()
    {
        env.setInfoValue(GatewayConfiguration::webHostKey, kWebHost);
        env.setInfoValue(GatewayConfiguration::paymentReturnHostKey, kReturnHost);
        env.setInfoValue(GatewayConfiguration::paymentScriptHostKey, kScriptHost);
        // A card application is installed.
        Application::shared().registerExternalScheme("ispmobile");
    }

    // Opens the screen, checks the first month and pays: the page is loaded.
    FakeWebPage& openPaymentPage()
    {
        screen = openParking();
        EXPECT_TRUE(tapRowBox(*screen, 0));
        EXPECT_TRUE(driver.tap(driver.find("pay_button")));
        settle();
        env.runUntilIdle();
        EXPECT_TRUE(screen->payWebView);
        return FakeWebEngine::pageOf(*screen->payWebView);
    }

    std::optional<NavigationActionPolicy> navigate(FakeWebPage& page, const std::optional<std::string>& url,
        std::optional<FrameInfo> frame = FrameInfo { true })
    {
        auto decision = page.simulateNavigationAction({ { url }, frame });
        env.runUntilIdle();
        return decision;
    }

    // The return page reached in the main frame, answering `text`.
    void reachReturnPage(FakeWebPage& page, std::optional<json> text)
    {
        page.setScriptResult("document.body.innerText", std::move(text));
        page.simulateLoad(kReturnPage + "?Tid=T1&Signature=abcdef0123");
        env.runUntilIdle();
        env.fastForwardBy(presentationAnimationDuration);
    }

    std::shared_ptr<ParkingController> screen;
};

TEST_F(ParkingPaymentTest, FormIsThePageWithTheGatewaysScriptAndEscapedOrderValues)
{
    // Shortly after midnight in Seoul, still the day before on the device.
    platform::setCurrentTimeZoneIdentifier("America/Los_Angeles");
    env.manualClock().setNow(seoulTime("2024-05-07 00:10:00"));
    EXPECT_EQ(platform::DateFormatter("yyyyMMdd", "en_US_POSIX").string(env.manualClock().now()), "20240506");
    EXPECT_EQ(todayDateString(), "20240507");

    auto screen = std::make_shared<ParkingController>();
    auto order = json::parse(R"({"amt": 15000, "moid": "PK2405-1", "mid": "tolven001m", "buyerName": "김\"><script>alert(1)</script>",
        "buyerTel": "010-1234-5678", "buyerEmail": "kim&lee@brantwick.com", "encryptData": "e3b0c442", "goodsCl": 1,
        "ediDate": "20240507001000", "extra": "ignored"})");
    EXPECT_EQ(screen->makePaymentFormHTML(order),
        "<html lang=\"ko\">\n"
        "<head>\n"
        "  <meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\"/>\n"
        "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1, shrink-to-fit=no\"/>\n"
        "  <title>SmartroPAY</title>\n"
        "  <script src=\"https://pg.test/asset/js/SmartroPAY-1.0.min.js?version=20240507\"></script>\n"
        "  <script type=\"text/javascript\">\n"
        "    window.onload = function(){ smartropay.init({mode:\"REAL\"}); smartropay.payment({FormId:'tranMgr'}); };\n"
        "  </script>\n"
        "</head>\n"
        "<body>\n"
        "  <form id=\"tranMgr\" name=\"tranMgr\" method=\"post\">\n"
        "    <input type=\"hidden\" name=\"PayMethod\" value=\"CARD\"/>\n"
        "    <input type=\"hidden\" name=\"GoodsCnt\" value=\"1\"/>\n"
        "    <input type=\"hidden\" name=\"GoodsName\" value=\"주차권 결제\"/>\n"
        "    <input type=\"hidden\" name=\"Amt\" value=\"15000\"/>\n"
        "    <input type=\"hidden\" name=\"Moid\" value=\"PK2405-1\"/>\n"
        "    <input type=\"hidden\" name=\"Mid\" value=\"tolven001m\"/>\n"
        "    <input type=\"hidden\" name=\"ReturnUrl\" value=\"https://pay.test:8443/api/result\"/>\n"
        "    <input type=\"hidden\" name=\"BuyerName\" value=\"김&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\"/>\n"
        "    <input type=\"hidden\" name=\"BuyerTel\" value=\"010-1234-5678\"/>\n"
        "    <input type=\"hidden\" name=\"BuyerEmail\" value=\"kim&amp;lee@brantwick.com\"/>\n"
        "    <input type=\"hidden\" name=\"VbankExpDate\" value=\"\"/>\n"
        "    <input type=\"hidden\" name=\"EncryptData\" value=\"e3b0c442\"/>\n"
        "    <input type=\"hidden\" name=\"GoodsCl\" value=\"1\"/>\n"
        "    <input type=\"hidden\" name=\"EdiDate\" value=\"20240507001000\"/>\n"
        "    <input type=\"hidden\" name=\"ClientType\" value=\"HYB\"/>\n"
        "    <input type=\"hidden\" name=\"StopUrl\" value=\"https://mcard.test/stop\"/>\n"
        "    <input type=\"hidden\" name=\"UrlScheme\" value=\"tolvenapp://main\"/>\n"
        "  </form>\n"
        "</body>\n"
        "</html>");
}

TEST_F(ParkingPaymentTest, PageIsConfiguredForTheGatewaysScriptAndItsPopups)
{
    auto& page = openPaymentPage();
    const auto& configuration = page.configuration();
    EXPECT_TRUE(configuration.defaultWebpagePreferences.allowsContentJavaScript);
    EXPECT_TRUE(configuration.preferences.javaScriptCanOpenWindowsAutomatically);
    EXPECT_TRUE(configuration.websiteDataStore->isPersistent());
    const auto& scripts = configuration.userContentController->userScripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].source, screen->returnPageScript());
    EXPECT_EQ(scripts[0].injectionTime, platform::UserScriptInjectionTime::atDocumentStart);
    EXPECT_TRUE(scripts[0].forMainFrameOnly);
    // The script knows the return host, quoted as a script's text.
    EXPECT_NE(scripts[0].source.find("location.host !== \"pay.test:8443\""), std::string::npos);
    // Loading the page itself is an "about" address.
    EXPECT_EQ(page.url(), "about:blank");
    EXPECT_EQ(navigate(page, "about:blank"), NavigationActionPolicy::allow);
}

TEST_F(ParkingPaymentTest, NavigationPolicyRules)
{
    auto& page = openPaymentPage();
    struct Case {
        const char* name;
        std::optional<std::string> url;
        std::optional<FrameInfo> frame;
        NavigationActionPolicy decision;
        bool handedToSystem = false;
        bool loadedIntoPage = false;
        bool armsResult = false;
    };
    const Case cases[] = {
        { "no address", std::nullopt, FrameInfo { true }, NavigationActionPolicy::allow },
        { "no scheme", "card/step2", FrameInfo { true }, NavigationActionPolicy::allow },
        { "about", "about:blank", FrameInfo { true }, NavigationActionPolicy::allow },
        { "data", "data:text/html,<p>x</p>", FrameInfo { true }, NavigationActionPolicy::allow },
        { "blob", "blob:https://pg.test/1", FrameInfo { true }, NavigationActionPolicy::allow },
        { "file", "file:///tmp/x.html", FrameInfo { true }, NavigationActionPolicy::allow },
        { "applewebdata", "applewebdata://x", FrameInfo { true }, NavigationActionPolicy::allow },
        { "javascript, any case", "JavaScript:void(0)", FrameInfo { true }, NavigationActionPolicy::allow },
        { "new window", "https://pg.test/popup", std::nullopt, NavigationActionPolicy::cancel, false, true },
        { "new window to a card application", "ispmobile://pay?tid=2", std::nullopt, NavigationActionPolicy::cancel, false, true },
        { "stop address over http", "http://mcard.test/stop", FrameInfo { true }, NavigationActionPolicy::allow },
        { "gateway page", "https://pg.test/payment/card", FrameInfo { true }, NavigationActionPolicy::allow },
        { "return page in a sub-frame", kReturnPage, FrameInfo { false }, NavigationActionPolicy::allow },
        { "return page on another port", "https://pay.test/api/result", FrameInfo { true }, NavigationActionPolicy::allow },
        { "return page", kReturnPage + "?Tid=T1", FrameInfo { true }, NavigationActionPolicy::allow, false, false, true },
        { "card application", "ISPMOBILE://pay?tid=1", FrameInfo { true }, NavigationActionPolicy::cancel, true },
        { "own scheme, no application for it", "tolvenapp://main", FrameInfo { true }, NavigationActionPolicy::cancel },
        { "an address the system opens", "tel:0212345678", FrameInfo { true }, NavigationActionPolicy::cancel, true },
        { "an address nobody opens", "intent://pay#Intent;end", FrameInfo { true }, NavigationActionPolicy::allow },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto opened = Application::shared().openedURLs().size();
        auto loaded = page.loadedRequests().size();
        screen->awaitingPGResult = false;
        EXPECT_EQ(navigate(page, c.url, c.frame), c.decision);
        EXPECT_EQ(Application::shared().openedURLs().size(), opened + (c.handedToSystem ? 1 : 0));
        if (c.handedToSystem) {
            EXPECT_EQ(Application::shared().openedURLs().back(), c.url);
        }
        ASSERT_EQ(page.loadedRequests().size(), loaded + (c.loadedIntoPage ? 1 : 0));
        if (c.loadedIntoPage) {
            EXPECT_EQ(page.loadedRequests().back().url, c.url);
        }
        EXPECT_EQ(screen->awaitingPGResult, c.armsResult);
        EXPECT_TRUE(screen->payWebView);
    }
    // Pop-ups follow the same rules.
    auto* popup = page.simulateWindowOpen({ { "https://pg.test/popup" }, std::nullopt });
    ASSERT_TRUE(popup);
    EXPECT_EQ(navigate(*popup, "ispmobile://pay?tid=3"), NavigationActionPolicy::cancel);
    EXPECT_EQ(Application::shared().openedURLs().back(), "ispmobile://pay?tid=3");
}

TEST_F(ParkingPaymentTest, StopAddressClosesThePageAndKeepsTheSelection)
{
    auto& page = openPaymentPage();
    auto popup = screen->createPopupWebView(page.configuration());
    EXPECT_EQ(page.simulateNavigationAction({ { kStopAddress + "?reason=cancel" }, FrameInfo { true } }), NavigationActionPolicy::cancel);
    // Closed as a later step, after the decision.
    EXPECT_TRUE(screen->payWebView);
    env.runUntilIdle();
    EXPECT_FALSE(screen->payWebView);
    EXPECT_EQ(screen->selectedRows, (std::set<std::int64_t> { 0 }));
    EXPECT_EQ(requests(kCarsPath).size(), 1u);
    // A pop-up stays.
    EXPECT_EQ(popup->superview(), screen->view().get());
}

TEST_F(ParkingPaymentTest, SuccessClosesThePageEmptiesTheSelectionAndLoadsTheCarsAgain)
{
    auto& page = openPaymentPage();
    reachReturnPage(page, json(R"({"resultMessage": "success", "message": "정상 승인되었습니다."})"));
    EXPECT_FALSE(screen->awaitingPGResult);
    // The return page is whitened again before its text is read.
    EXPECT_EQ(page.evaluatedScripts(), (std::vector<std::string> { screen->returnPageScript(), "document.body.innerText" }));
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), ParkingController::paymentSuccessTitle);
    EXPECT_EQ(alert()->message(), ParkingController::paymentSuccessMessage);
    EXPECT_TRUE(screen->payWebView);
    EXPECT_TRUE(consoleHas("↩️ 200 https://pay.test:8443/api/result?Tid=T1&Signature=abcd…"));

    dismissAlert();
    settle();
    EXPECT_FALSE(screen->payWebView);
    EXPECT_TRUE(screen->selectedRows.empty());
    EXPECT_EQ(total(*screen), "0");
    EXPECT_EQ(requests(kCarsPath).size(), 2u);
    EXPECT_EQ(requests(kFeesPath).size(), 2u);
}

TEST_F(ParkingPaymentTest, FailedAndUnreadableResultsLeaveThePageOpen)
{
    struct Case {
        std::optional<json> text;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        { json(R"({"resultMessage": "FAIL", "message": "카드 승인이 거절되었습니다."})"), ParkingController::paymentFailureTitle, "카드 승인이 거절되었습니다." },
        { json(R"({"resultMessage": "CANCEL", "message": ""})"), ParkingController::paymentFailureTitle, ParkingController::paymentFailureFallbackMessage },
        { json(R"({"resultMessage": 3001, "message": "한도 초과"})"), ParkingController::paymentFailureTitle, "한도 초과" },
        { json(R"({"message": 12})"), ParkingController::paymentFailureTitle, ParkingController::paymentFailureFallbackMessage },
        { json("결과를 처리하지 못했습니다."), ParkingController::paymentUnreadableTitle, ParkingController::paymentUnreadableMessage },
        { json(R"("SUCCESS")"), ParkingController::paymentUnreadableTitle, ParkingController::paymentUnreadableMessage },
        { json(R"([{"resultMessage": "SUCCESS"}])"), ParkingController::paymentUnreadableTitle, ParkingController::paymentUnreadableMessage },
        { json(42), ParkingController::paymentUnreadableTitle, ParkingController::paymentUnreadableMessage },
        { std::nullopt, ParkingController::paymentUnreadableTitle, ParkingController::paymentUnreadableMessage },
    };
    auto& page = openPaymentPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text->dump() : "undefined");
        reachReturnPage(page, c.text);
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->title(), c.title);
        EXPECT_EQ(alert()->message(), c.message);
        dismissAlert();
        EXPECT_TRUE(screen->payWebView);
        EXPECT_EQ(screen->selectedRows, (std::set<std::int64_t> { 0 }));
    }
    EXPECT_EQ(requests(kCarsPath).size(), 1u);
}

TEST_F(ParkingPaymentTest, OnlyAFinishAfterTheReturnPageReadsTheResult)
{
    auto& page = openPaymentPage();
    page.setScriptResult("document.body.innerText", json(R"({"resultMessage": "SUCCESS"})"));
    page.simulateLoad("https://pg.test/payment/card");
    navigate(page, kReturnPage, FrameInfo { false });
    page.simulateFinish();
    env.runUntilIdle();
    EXPECT_TRUE(page.evaluatedScripts().empty());

    // The return page fails to load: the next finish of any web view is read,
    // here a pop-up's, without whitening a page that is not the return page.
    navigate(page, kReturnPage);
    page.simulateProvisionalFailure({ "NSURLErrorDomain", -1004, "Could not connect to the server.", kReturnPage });
    EXPECT_TRUE(consoleHas("❌ didFailProvisionalNavigation: Could not connect to the server."));
    auto* popup = page.simulateWindowOpen({ { "https://pg.test/popup" }, std::nullopt });
    ASSERT_TRUE(popup);
    popup->setScriptResult("document.body.innerText", json("카드사 인증 중입니다."));
    popup->simulateLoad("https://pg.test/popup");
    env.runUntilIdle();
    env.fastForwardBy(presentationAnimationDuration);
    EXPECT_EQ(popup->evaluatedScripts(), (std::vector<std::string> { "document.body.innerText" }));
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), ParkingController::paymentUnreadableTitle);
    EXPECT_TRUE(page.evaluatedScripts().empty());

    page.simulateFailure({ "WebKitErrorDomain", 102, "Frame load interrupted", std::nullopt });
    EXPECT_TRUE(consoleHas("❌ didFail navigation: Frame load interrupted"));
}

TEST_F(ParkingPaymentTest, PopupsOpenOverThePageAndOnlyTheNewestClosesItself)
{
    auto& page = openPaymentPage();
    auto* first = page.simulateWindowOpen({ { "https://pg.test/payment/popup" }, FrameInfo { true } });
    ASSERT_TRUE(first);
    auto firstView = screen->popupWebView;
    EXPECT_EQ(screen->view()->subviews().back(), firstView);
    auto* second = page.simulateWindowOpen({ { "https://pg.test/payment/popup" }, FrameInfo { true } });
    ASSERT_TRUE(second);
    auto secondView = screen->popupWebView;
    EXPECT_NE(firstView, secondView);

    first->simulateWindowClose();
    page.simulateWindowClose();
    EXPECT_EQ(firstView->superview(), screen->view().get());
    EXPECT_EQ(screen->popupWebView, secondView);
    EXPECT_TRUE(screen->payWebView);

    second->simulateWindowClose();
    EXPECT_FALSE(screen->popupWebView);
    EXPECT_EQ(secondView->superview(), nullptr);
    EXPECT_EQ(firstView->superview(), screen->view().get());
}

TEST_F(ParkingPaymentTest, ScriptAlertsWaitForTheUserAndALostContentProcessReloads)
{
    auto& page = openPaymentPage();
    auto dismissed = page.simulateAlert("카드 번호를 확인해 주세요.");
    env.fastForwardBy(presentationAnimationDuration);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), std::nullopt);
    EXPECT_EQ(alert()->message(), "카드 번호를 확인해 주세요.");
    EXPECT_FALSE(*dismissed);
    dismissAlert();
    EXPECT_TRUE(*dismissed);

    page.simulateContentProcessTermination();
    EXPECT_EQ(page.reloadCount(), 1);
}

TEST_F(ParkingPaymentTest, DownloadsLandInTheTemporaryFolderUnderTheirOwnName)
{
    auto& page = openPaymentPage();
    auto download = page.simulateDownload({ { "https://pg.test/receipt?Tid=T1&Signature=0123456789", 200, "application/pdf", "../../영수증.pdf" } });
    EXPECT_TRUE(consoleHas("⬇️ became download from response: https://pg.test/receipt?Tid=T1&Signature=0123…"));
    ASSERT_TRUE(page.downloadDestination() && *page.downloadDestination());
    EXPECT_EQ(**page.downloadDestination(), platform::temporaryFolder() / "영수증.pdf");
    EXPECT_TRUE(std::filesystem::is_directory(platform::temporaryFolder()));
    download->didFinish();
    EXPECT_TRUE(consoleHas("✅ download finished"));
    download->didFail({ "WebKitDownloadError", 400, "Network error", std::nullopt });
    EXPECT_TRUE(consoleHas("❌ download failed: Network error"));

    for (const char* name : { "..", "", "/" })
        EXPECT_EQ(ParkingController::downloadDestination(name), platform::temporaryFolder() / "download") << name;

    platform::Download fromAction({ "https://pg.test/receipt" }, [] { });
    screen->navigationActionDidBecomeDownload(*screen->payWebView, { { "https://pg.test/receipt" }, FrameInfo { true } }, fromAction);
    EXPECT_TRUE(consoleHas("⬇️ became download from navigationAction: https://pg.test/receipt"));
    EXPECT_EQ(fromAction.delegate().get(), static_cast<platform::DownloadDelegate*>(screen.get()));
}

} // namespace
