/*
 * Tests the payment page: how PaymentPage turns an order into the HTML form, how its web view is
 * configured, and which navigations it lets through, cancels, hands to the system or loads into
 * itself. It also covers how reaching the return page reads the result, shows an alert, and closes
 * the page and its pop-ups. Before each test the fixture sets the web, return and script hosts as
 * info values and registers a card application's scheme. openPaymentPage runs from opening the
 * screen to the loaded page on the fake engine, whose simulate calls then drive navigations,
 * loads, finishes, pop-ups, script alerts and downloads. Alert text cutting and download file
 * names are covered too.
 */
#include "ParkingFixture.h"

#include "platform/foundation/AppPaths.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/Animation.h"

#include <nlohmann/json.hpp>

using namespace tolven;
using namespace tolven::testing;
using namespace platform::ui;
using nlohmann::json;
using platform::FakeWebEngine;
using platform::FakeWebPage;
using platform::FrameInfo;
using platform::NavigationAction;
using platform::NavigationActionPolicy;

namespace {

constexpr const char* kWebHost = "mcard.test";
constexpr const char* kReturnHost = "pay.test:8443";
constexpr const char* kScriptHost = "pg.test";
// The return host carries port 8443, so the policy cases can show that the port counts when the
// return page is matched.
const std::string kReturnPage = std::string("https://") + kReturnHost + "/api/result";
const std::string kStopAddress = std::string("https://") + kWebHost + "/stop";

// The payment page as the pay button opens it, on the fake engine.
class ParkingPaymentTest : public ParkingTest {
protected:
    // The hosts are set before any screen opens, so the form and the page script built later use
    // them.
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
        // Goes through the real pay button, so the page holds the form built from the gateway's
        // order answer.
        screen = openParking();
        EXPECT_TRUE(tapRowBox(0));
        EXPECT_TRUE(driver.tap(driver.find("pay_button")));
        settle();
        env.runUntilIdle();
        EXPECT_TRUE(paymentWebView());
        return FakeWebEngine::pageOf(*paymentWebView());
    }

    // A main frame is the default; a missing frame is how the cases express a navigation that asks
    // for a new window. The decision is returned after queued work has run.
    std::optional<NavigationActionPolicy> navigate(
        FakeWebPage& page, const std::optional<std::string>& url, std::optional<FrameInfo> frame = FrameInfo { true })
    {
        auto decision = page.simulateNavigationAction({ { url }, frame });
        env.runUntilIdle();
        return decision;
    }

    // The return page reached in the main frame, answering `text`.
    void reachReturnPage(FakeWebPage& page, std::optional<json> text)
    {
        // The script result is set before the load so that the reading on the next finish receives
        // `text`; nullopt plays a script that yields undefined. The last step lets the result
        // alert finish presenting.
        page.setScriptResult("document.body.innerText", std::move(text));
        page.simulateLoad(kReturnPage + "?Tid=T1&Signature=abcdef0123");
        env.runUntilIdle();
        env.fastForwardBy(presentationAnimationDuration);
    }

    std::shared_ptr<ViewController> screen;
};

TEST_F(ParkingPaymentTest, FormIsThePageWithTheGatewaysScriptAndEscapedOrderValues)
{
    // Shortly after midnight in Seoul, still the day before on the device.
    platform::setCurrentTimeZoneIdentifier("America/Los_Angeles");
    // With the device in Los Angeles, 00:10 in Seoul is still 6 May on the device, yet
    // todayDateString gives 20240507; the form's script version below uses that Seoul date.
    env.manualClock().setNow(seoulTime("2024-05-07 00:10:00"));
    EXPECT_EQ(platform::DateFormatter("yyyyMMdd", "en_US_POSIX").string(env.manualClock().now()), "20240506");
    EXPECT_EQ(todayDateString(), "20240507");

    // The buyer name carries markup and the email an ampersand, which the form escapes as &quot;,
    // &gt;, &lt; and &amp;. "extra" has no input and is dropped, the missing VbankExpDate comes
    // out empty, and the numbers amt and goodsCl are written without decimals.
    auto order = json::parse(
        R"({"amt": 15000, "moid": "PK2405-1", "mid": "tolven001m", "buyerName": "김\"><script>alert(1)</script>",
        "buyerTel": "010-1234-5678", "buyerEmail": "kim&lee@brantwick.com", "encryptData": "e3b0c442", "goodsCl": 1,
        "ediDate": "20240507001000", "extra": "ignored"})");
    EXPECT_EQ(PaymentPage::makePaymentFormHTML(order),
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

TEST(OrderValueTextTest, NumbersAreWrittenAsThePlatformDescribesThem)
{
    struct Case {
        json value;
        const char* text;
    };
    // Strings pass unchanged, whole numbers lose any ".0", 1.5 keeps its fraction, 1e300 stays in
    // exponent form and a boolean is written as "true"; a missing key gives "".
    const Case cases[] = {
        { "15000", "15000" },
        { 15000, "15000" },
        { 15000.0, "15000" },
        { -3.0, "-3" },
        { 1.5, "1.5" },
        { 1e300, "1e+300" },
        { true, "true" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(PaymentPage::orderValueText("amt", json { { "amt", c.value } }), c.text);
    }
    EXPECT_EQ(PaymentPage::orderValueText("amt", json::object()), "");
}

TEST_F(ParkingPaymentTest, PageIsConfiguredForTheGatewaysScriptAndItsPopups)
{
    auto& page = openPaymentPage();
    const auto& configuration = page.configuration();
    // Script and automatic window opening are both allowed, and the data store is persistent.
    EXPECT_TRUE(configuration.defaultWebpagePreferences.allowsContentJavaScript);
    EXPECT_TRUE(configuration.preferences.javaScriptCanOpenWindowsAutomatically);
    EXPECT_TRUE(configuration.websiteDataStore->isPersistent());
    const auto& scripts = configuration.userContentController->userScripts();
    // Exactly one user script, the return-page script, is added; it runs at document start in the
    // main frame only.
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].source, PaymentPage::returnPageScript());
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
    // Per case: the expected decision, whether the address goes to openedURLs, whether it is
    // loaded into the page itself, and whether the next finish reads the result.
    struct Case {
        const char* name;
        std::optional<std::string> url;
        std::optional<FrameInfo> frame;
        NavigationActionPolicy decision;
        bool handedToSystem = false;
        bool loadedIntoPage = false;
        bool armsResult = false;
    };
    // Scheme tests ignore case ("JavaScript:", "ISPMOBILE"). The return page arms the reading only
    // in the main frame, on host and port pay.test:8443, with the path exactly /api/result.
    // tolvenapp has no registered application and is cancelled without being opened, and an intent
    // address nothing can open is allowed.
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
        { "new window to a card application", "ispmobile://pay?tid=2", std::nullopt, NavigationActionPolicy::cancel,
            false, true },
        { "stop address over http", "http://mcard.test/stop", FrameInfo { true }, NavigationActionPolicy::allow },
        { "gateway page", "https://pg.test/payment/card", FrameInfo { true }, NavigationActionPolicy::allow },
        { "return page in a sub-frame", kReturnPage, FrameInfo { false }, NavigationActionPolicy::allow },
        { "return page on another port", "https://pay.test/api/result", FrameInfo { true },
            NavigationActionPolicy::allow },
        { "a path below the return page", kReturnPage + "/extra", FrameInfo { true }, NavigationActionPolicy::allow },
        { "a path that begins as the return page's", kReturnPage + "s?Tid=T1", FrameInfo { true },
            NavigationActionPolicy::allow },
        { "return page", kReturnPage + "?Tid=T1", FrameInfo { true }, NavigationActionPolicy::allow, false, false,
            true },
        { "card application", "ISPMOBILE://pay?tid=1", FrameInfo { true }, NavigationActionPolicy::cancel, true },
        { "own scheme, no application for it", "tolvenapp://main", FrameInfo { true }, NavigationActionPolicy::cancel },
        { "an address the system opens", "tel:0212345678", FrameInfo { true }, NavigationActionPolicy::cancel, true },
        { "an address nobody opens", "intent://pay#Intent;end", FrameInfo { true }, NavigationActionPolicy::allow },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts taken before the call, so each case measures only its own effect.
        auto opened = Application::shared().openedURLs().size();
        auto loaded = page.loadedRequests().size();
        auto evaluated = page.evaluatedScripts().size();
        EXPECT_EQ(navigate(page, c.url, c.frame), c.decision);
        EXPECT_EQ(Application::shared().openedURLs().size(), opened + (c.handedToSystem ? 1 : 0));
        if (c.handedToSystem) {
            EXPECT_EQ(Application::shared().openedURLs().back(), c.url);
        }
        ASSERT_EQ(page.loadedRequests().size(), loaded + (c.loadedIntoPage ? 1 : 0));
        if (c.loadedIntoPage) {
            EXPECT_EQ(page.loadedRequests().back().url, c.url);
        }
        // An armed page reads the result when it finishes; the finish also disarms it.
        page.simulateFinish();
        EXPECT_EQ(page.evaluatedScripts().size() > evaluated, c.armsResult);
        // No case closes the page.
        EXPECT_TRUE(paymentWebView());
    }
    // A form posted into a new window goes into the page as the same post.
    const platform::WebRequest post { "https://pg.test/payment/auth", "POST", "Tid=T1&Amt=15000" };
    // A post with no target frame is cancelled and reloaded into the page with its method and body
    // intact.
    EXPECT_EQ(page.simulateNavigationAction({ post, std::nullopt }), NavigationActionPolicy::cancel);
    EXPECT_EQ(page.loadedRequests().back(), post);
    // Pop-ups follow the same rules.
    auto* popup = page.simulateWindowOpen({ { "https://pg.test/popup" }, std::nullopt });
    ASSERT_TRUE(popup);
    EXPECT_EQ(navigate(*popup, "ispmobile://pay?tid=3"), NavigationActionPolicy::cancel);
    EXPECT_EQ(Application::shared().openedURLs().back(), "ispmobile://pay?tid=3");
}

TEST_F(ParkingPaymentTest, StopAddressClosesThePageAndKeepsTheSelection)
{
    auto& page = openPaymentPage();
    ASSERT_TRUE(page.simulateWindowOpen({ { "https://pg.test/popup" }, std::nullopt }));
    auto popup = newestPopup()->shared_from_this();
    // The stop address is cancelled, and the page closes only on the next run of queued work.
    EXPECT_EQ(page.simulateNavigationAction({ { kStopAddress + "?reason=cancel" }, FrameInfo { true } }),
        NavigationActionPolicy::cancel);
    // Closed as a later step, after the decision.
    EXPECT_TRUE(paymentWebView());
    env.runUntilIdle();
    EXPECT_FALSE(paymentWebView());
    // Closing by the stop address keeps the checked month and loads nothing again: the cars were
    // requested only once.
    EXPECT_EQ(checkedRows(), (std::vector<int> { 0 }));
    EXPECT_EQ(requests(kCarsPath).size(), 1u);
    // A pop-up stays.
    EXPECT_EQ(newestPopup(), popup.get());
}

TEST_F(ParkingPaymentTest, SuccessClosesThePageEmptiesTheSelectionAndLoadsTheCarsAgain)
{
    auto& page = openPaymentPage();
    // A lowercase "success" still counts as success.
    reachReturnPage(page, json(R"({"resultMessage": "success", "message": "정상 승인되었습니다."})"));
    // Read once: a later finish does not read again.
    page.simulateFinish();
    env.runUntilIdle();
    // The return page is whitened again before its text is read.
    EXPECT_EQ(page.evaluatedScripts(),
        (std::vector<std::string> { PaymentPage::returnPageScript(), "document.body.innerText" }));
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), PaymentPage::paymentSuccessTitle);
    EXPECT_EQ(alert()->message(), PaymentPage::paymentSuccessMessage);
    EXPECT_TRUE(paymentWebView());
    // The logged return address keeps only the signature's first four characters.
    EXPECT_TRUE(consoleHas("↩️ 200 https://pay.test:8443/api/result?Tid=T1&Signature=abcd…"));

    dismissAlert();
    settle();
    // Only dismissing the alert closes the page, empties the selection, and requests cars and fees
    // a second time.
    EXPECT_FALSE(paymentWebView());
    EXPECT_TRUE(checkedRows().empty());
    EXPECT_EQ(total(), "0");
    EXPECT_EQ(requests(kCarsPath).size(), 2u);
    EXPECT_EQ(requests(kFeesPath).size(), 2u);
}

TEST_F(ParkingPaymentTest, FailedAndUnreadableResultsAlsoCloseThePageAndItsPopupsAndLoadEverythingAgain)
{
    struct Case {
        std::optional<json> text;
        const char* title;
        const char* message;
    };
    // Each text is a JSON string that the page parses. A resultMessage other than success in any
    // case fails, including " SUCCESS" with its leading space and the number 3001. A non-empty
    // string message is shown, otherwise the fallback message. Text that is not a JSON object
    // (plain words, a quoted string, an array), a number or undefined is unreadable.
    const Case cases[] = {
        { json(R"({"resultMessage": "FAIL", "message": "카드 승인이 거절되었습니다."})"),
            PaymentPage::paymentFailureTitle, "카드 승인이 거절되었습니다." },
        { json(R"({"resultMessage": "CANCEL", "message": ""})"), PaymentPage::paymentFailureTitle,
            PaymentPage::paymentFailureFallbackMessage },
        { json(R"({"resultMessage": "UNSUCCESSFUL", "message": "잔액 부족"})"), PaymentPage::paymentFailureTitle,
            "잔액 부족" },
        { json(R"({"resultMessage": " SUCCESS", "message": ""})"), PaymentPage::paymentFailureTitle,
            PaymentPage::paymentFailureFallbackMessage },
        { json(R"({"resultMessage": 3001, "message": "한도 초과"})"), PaymentPage::paymentFailureTitle, "한도 초과" },
        { json(R"({"message": 12})"), PaymentPage::paymentFailureTitle, PaymentPage::paymentFailureFallbackMessage },
        { json("결과를 처리하지 못했습니다."), PaymentPage::paymentUnreadableTitle,
            PaymentPage::paymentUnreadableMessage },
        { json(R"("SUCCESS")"), PaymentPage::paymentUnreadableTitle, PaymentPage::paymentUnreadableMessage },
        { json(R"([{"resultMessage": "SUCCESS"}])"), PaymentPage::paymentUnreadableTitle,
            PaymentPage::paymentUnreadableMessage },
        { json(42), PaymentPage::paymentUnreadableTitle, PaymentPage::paymentUnreadableMessage },
        { std::nullopt, PaymentPage::paymentUnreadableTitle, PaymentPage::paymentUnreadableMessage },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text->dump() : "undefined");
        auto& page = openPaymentPage();
        // Two pop-ups are open when the result arrives; after the alert neither remains.
        auto* older = page.simulateWindowOpen({ { "https://pg.test/payment/popup" }, FrameInfo { true } });
        auto* newest = page.simulateWindowOpen({ { "https://pg.test/payment/popup" }, FrameInfo { true } });
        ASSERT_TRUE(older && newest);
        auto cars = requests(kCarsPath).size();
        reachReturnPage(page, c.text);
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->title(), c.title);
        EXPECT_EQ(alert()->message(), c.message);
        dismissAlert();
        settle();
        // A charge that went through after all shows as paid, not as a month to pay again.
        EXPECT_FALSE(paymentWebView());
        EXPECT_TRUE(popupsShown().empty());
        // No web view of any kind is left among the screen view's children.
        for (const auto& view : screen->view()->subviews())
            EXPECT_FALSE(std::dynamic_pointer_cast<platform::WebView>(view));
        EXPECT_TRUE(checkedRows().empty());
        // Each result, whatever its kind, loads the cars once more.
        EXPECT_EQ(requests(kCarsPath).size(), cars + 1);
    }
}

TEST_F(ParkingPaymentTest, OnlyThePaymentPagesFinishAfterTheReturnPageReadsTheResult)
{
    auto& page = openPaymentPage();
    page.setScriptResult("document.body.innerText", json(R"({"resultMessage": "SUCCESS"})"));
    page.simulateLoad("https://pg.test/payment/card");
    // The return page in a sub-frame arms nothing, so the finish evaluates no script.
    navigate(page, kReturnPage, FrameInfo { false });
    page.simulateFinish();
    env.runUntilIdle();
    EXPECT_TRUE(page.evaluatedScripts().empty());

    // A pop-up reaching the return page in its own main frame does not arm the reading.
    auto* popup = page.simulateWindowOpen({ { "https://pg.test/popup" }, std::nullopt });
    ASSERT_TRUE(popup);
    popup->setScriptResult("document.body.innerText", json("카드사 인증 중입니다."));
    // A pop-up's own main frame on the return page is neither read nor arms the payment page.
    popup->simulateLoad(kReturnPage);
    env.runUntilIdle();
    EXPECT_TRUE(popup->evaluatedScripts().empty());
    page.simulateFinish();
    env.runUntilIdle();
    EXPECT_TRUE(page.evaluatedScripts().empty());

    // The return page fails to load: a pop-up that finishes first is not
    // read; the payment page's next finish is, without whitening a page that
    // is not the return page.
    navigate(page, kReturnPage);
    // The failed provisional load is logged, and the reading armed by the main-frame return
    // navigation stays armed.
    page.simulateProvisionalFailure({ "NSURLErrorDomain", -1004, "Could not connect to the server.", kReturnPage });
    EXPECT_TRUE(consoleHas("❌ didFailProvisionalNavigation: Could not connect to the server."));
    popup->simulateLoad("https://pg.test/popup");
    env.runUntilIdle();
    env.fastForwardBy(presentationAnimationDuration);
    EXPECT_TRUE(popup->evaluatedScripts().empty());
    EXPECT_FALSE(alert());
    page.simulateFinish();
    env.runUntilIdle();
    env.fastForwardBy(presentationAnimationDuration);
    // The payment page's next finish reads only the text; the return-page script is not run again,
    // since the page is not on the return page.
    EXPECT_EQ(page.evaluatedScripts(), (std::vector<std::string> { "document.body.innerText" }));
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), PaymentPage::paymentSuccessTitle);

    // A failure after loading is logged as "didFail navigation".
    page.simulateFailure({ "WebKitErrorDomain", 102, "Frame load interrupted", std::nullopt });
    EXPECT_TRUE(consoleHas("❌ didFail navigation: Frame load interrupted"));
}

TEST_F(ParkingPaymentTest, PopupsOpenOverThePageAndOnlyTheNewestClosesItself)
{
    auto& page = openPaymentPage();
    // Each pop-up is laid over the page and lies on top where the window's centre is hit.
    auto* first = page.simulateWindowOpen({ { "https://pg.test/payment/popup" }, FrameInfo { true } });
    ASSERT_TRUE(first);
    auto firstView = newestPopup()->shared_from_this();
    EXPECT_TRUE(liesOnTop(firstView.get()));
    auto* second = page.simulateWindowOpen({ { "https://pg.test/payment/popup" }, FrameInfo { true } });
    ASSERT_TRUE(second);
    auto secondView = newestPopup()->shared_from_this();
    EXPECT_NE(firstView, secondView);
    EXPECT_TRUE(liesOnTop(secondView.get()));

    // Closing the older pop-up, or the page's own close request, leaves every view in place, and
    // the second pop-up stays the newest.
    first->simulateWindowClose();
    page.simulateWindowClose();
    EXPECT_EQ(firstView->superview(), screen->view().get());
    EXPECT_EQ(newestPopup(), secondView.get());
    EXPECT_TRUE(paymentWebView());

    second->simulateWindowClose();
    // The newest pop-up closes itself and is removed from the screen's view.
    EXPECT_EQ(secondView->superview(), nullptr);
    EXPECT_EQ(firstView->superview(), screen->view().get());
    // No newest pop-up is left: the older one still cannot close itself.
    first->simulateWindowClose();
    EXPECT_EQ(firstView->superview(), screen->view().get());
}

TEST_F(ParkingPaymentTest, ScriptAlertsWaitForTheUserAndALostContentProcessReloads)
{
    auto& page = openPaymentPage();
    // A script alert shows with no title and the script's text, and its completion waits until
    // "확인" is tapped.
    auto dismissed = page.simulateAlert("카드 번호를 확인해 주세요.");
    env.fastForwardBy(presentationAnimationDuration);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), std::nullopt);
    EXPECT_EQ(alert()->message(), "카드 번호를 확인해 주세요.");
    EXPECT_FALSE(*dismissed);
    dismissAlert();
    EXPECT_TRUE(*dismissed);

    // A lost content process reloads the page exactly once.
    page.simulateContentProcessTermination();
    EXPECT_EQ(page.reloadCount(), 1);
}

TEST_F(ParkingPaymentTest, AHugeScriptAlertShowsOnlyItsBeginning)
{
    auto& page = openPaymentPage();
    std::string huge;
    // Built up to at least 4 << 20 = 4,194,304 bytes, far over the limit.
    while (huge.size() < 4u << 20)
        huge += "결제 오류 ";
    auto dismissed = page.simulateAlert(huge);
    env.fastForwardBy(presentationAnimationDuration);
    ASSERT_TRUE(alert());
    auto shown = alert()->message().value_or("");
    // The limit counts characters; a UTF-8 character takes at most four bytes, so the shown text
    // is at most 4 × limit bytes plus the ellipsis's three.
    EXPECT_LE(shown.size(), 4 * PaymentPage::alertMessageLimit + std::string("…").size());
    EXPECT_TRUE(shown.ends_with("…"));
    // Cut between characters, never inside one.
    EXPECT_EQ(shown, huge.substr(0, shown.size() - std::string("…").size()) + "…");
    // The dump throws on invalid UTF-8, so passing shows that no character was split.
    EXPECT_NO_THROW(nlohmann::json(shown).dump());
    dismissAlert();
    EXPECT_TRUE(*dismissed);

    // A short one stays whole.
    page.simulateAlert(std::string(PaymentPage::alertMessageLimit, 'x'));
    env.fastForwardBy(presentationAnimationDuration);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), std::string(PaymentPage::alertMessageLimit, 'x'));
}

TEST_F(ParkingPaymentTest, DownloadsLandInTheTemporaryFolderUnderTheirOwnName)
{
    auto& page = openPaymentPage();
    auto download = page.simulateDownload(
        { { "https://pg.test/receipt?Tid=T1&Signature=0123456789", 200, "application/pdf", "../../영수증.pdf" } });
    EXPECT_TRUE(consoleHas("⬇️ became download from response: https://pg.test/receipt?Tid=T1&Signature=0123…"));
    ASSERT_TRUE(page.downloadDestination() && *page.downloadDestination());
    // The file goes straight into the temporary folder, which exists by this point.
    EXPECT_EQ(**page.downloadDestination(), platform::temporaryFolder() / "영수증.pdf");
    EXPECT_TRUE(std::filesystem::is_directory(platform::temporaryFolder()));
    download->didFinish();
    EXPECT_TRUE(consoleHas("✅ download finished"));
    download->didFail({ "WebKitDownloadError", 400, "Network error", std::nullopt });
    EXPECT_TRUE(consoleHas("❌ download failed: Network error"));

    // A name with no usable last part becomes "download".
    for (const char* name : { "..", "", "/" })
        EXPECT_EQ(PaymentPage::downloadDestination(name), platform::temporaryFolder() / "download") << name;

    // A link that becomes a download goes the same way.
    page.simulateDownload(NavigationAction { { "https://pg.test/receipt" }, FrameInfo { true } });
    EXPECT_TRUE(consoleHas("⬇️ became download from navigationAction: https://pg.test/receipt"));
    ASSERT_TRUE(page.downloadDestination() && *page.downloadDestination());
    EXPECT_EQ(**page.downloadDestination(), platform::temporaryFolder() / "receipt");
}

} // namespace
