// The payment page on the real web engine against the devstack's payment
// gateway and return host. They need a display (scripts/test starts one).
#include "ParkingFixture.h"

#include "devstack/payment/PaymentGateway.h"
#include "devstack/payment/PaymentResultService.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/Animation.h"
#include "platform/web/webkit/testing/WebKitTestSupport.h"

#include <nlohmann/json.hpp>
#include <webkit/webkit.h>

#include <iostream>

using namespace tolven;
using namespace tolven::testing;
using namespace platform::ui;
using devstack::PaymentGateway;

namespace {

class PaymentPageEngineTest : public ParkingTest {
protected:
    void SetUp() override
    {
        TOLVEN_START_WEBKIT_OR_SKIP(env, engine);
        ASSERT_TRUE(engine->allowServerCertificate(devstack::prepareDevstackTls(platform::dataRoot()).certificateFile));
        auto hostOf = [](const std::string& url) { return url.substr(std::string("https://").size()); };
        // Never asked for: the policy stops the page before the request.
        env.setInfoValue(GatewayConfiguration::webHostKey, "mcard.tolven.test");
        env.setInfoValue(GatewayConfiguration::paymentReturnHostKey, hostOf(returnHost.url()));
        env.setInfoValue(GatewayConfiguration::paymentScriptHostKey, hostOf(paymentGateway.url()));
        Application::shared().registerExternalScheme("ispmobile");
        screen = openParking();
        ASSERT_TRUE(screen && tapRowBox(0));
    }

    void TearDown() override
    {
        // The page's console lines say how far the engine got.
        if (HasFailure()) {
            for (const auto& line : console)
                std::cerr << line << "\n";
        }
    }

    // Orders the checked month as the pay button does and waits for the gateway's card page.
    void payAndReachTheCardPage()
    {
        auto cardPage = paymentGateway.url(PaymentGateway::cardPagePath);
        ASSERT_TRUE(driver.tap(driver.find("pay_button")));
        ASSERT_TRUE(env.runUntil([&] { return payPage() && payPage()->url() == cardPage && !payPage()->isLoading(); }));
        ASSERT_TRUE(env.runUntil([&] { return text("document.getElementById('pay') !== null") == true; }));
    }

    std::optional<nlohmann::json> text(const std::string& script, platform::WebView* view = nullptr)
    {
        return platform::testing::evaluate(env, view ? *view : *payPage(), script);
    }

    // The page on screen, held while a step looks at it.
    std::shared_ptr<platform::WebView> payPage()
    {
        auto* page = paymentWebView();
        return page ? std::static_pointer_cast<platform::WebView>(page->shared_from_this()) : nullptr;
    }
    std::shared_ptr<platform::WebView> popupPage()
    {
        auto* popup = newestPopup();
        return popup ? std::static_pointer_cast<platform::WebView>(popup->shared_from_this()) : nullptr;
    }

    void click(const std::string& id)
    {
        payPage()->evaluateJavaScript("document.getElementById('" + id + "').click()");
    }

    // The alert that the page's end shows, once it is on screen.
    std::shared_ptr<AlertController> awaitAlert()
    {
        EXPECT_TRUE(
            env.runUntil([&] { return std::dynamic_pointer_cast<AlertController>(driver.topScreen()) != nullptr; }));
        env.fastForwardBy(presentationAnimationDuration);
        return alert();
    }

    std::shared_ptr<platform::WebKitEngine> engine;
    devstack::testing::RunningService<PaymentGateway> paymentGateway;
    devstack::testing::RunningService<devstack::PaymentResultService> returnHost;
    std::shared_ptr<ViewController> screen;
};

} // namespace

TEST_F(PaymentPageEngineTest, PaysThroughTheCardPageWithPopupsACardApplicationAndALostContentProcess)
{
    payAndReachTheCardPage();
    // The form went through the gateway's check of the backend's order.
    ASSERT_EQ(paymentGateway->payments().size(), 1u);
    EXPECT_EQ(paymentGateway->payments()[0].moid, gateway->feeOrders().at(0).form["moid"]);

    // A lost content process: the card page comes back, sent the same form again, with the same transaction.
    auto before = paymentGateway.requestLog().forPath(PaymentGateway::cardPagePath).size();
    webkit_web_view_terminate_web_process(platform::WebKitEngine::nativeView(*payPage()));
    ASSERT_TRUE(env.runUntil(
        [&] { return paymentGateway.requestLog().forPath(PaymentGateway::cardPagePath).size() > before; }));
    ASSERT_TRUE(env.runUntil(
        [&] { return !payPage()->isLoading() && text("document.getElementById('pay') !== null") == true; }));
    EXPECT_EQ(paymentGateway->payments().size(), 1u);

    // Two pop-ups: the first's close comes while the second is the newest and is ignored.
    payPage()->evaluateJavaScript("window.open('/payment/popup?closeAfter=300');"
                                  "window.open('/payment/popup?closeAfter=900');");
    ASSERT_TRUE(
        env.runUntil([&] { return popupPage() && popupPage()->url().value_or("").find("900") != std::string::npos; }));
    auto second = popupPage();
    ASSERT_EQ(popupsShown().size(), 2u);
    ASSERT_TRUE(env.runUntil([&] { return second->superview() == nullptr; }));
    ASSERT_EQ(popupsShown().size(), 1u);
    EXPECT_NE(popupsShown()[0], second.get());

    // The return page in a sub-frame is not the payment's end.
    payPage()->evaluateJavaScript("var frame = document.createElement('iframe'); frame.src = '"
        + returnHost.url("/api/result")
        + "'; frame.onload = function () { document.title = 'framed'; }; document.body.appendChild(frame);");
    ASSERT_TRUE(env.runUntil([&] { return text("document.title") == nlohmann::json("framed"); }));
    // Nor does it arm the reading: the page's next finish reads nothing.
    auto loads = paymentGateway.requestLog().forPath(PaymentGateway::cardPagePath).size();
    payPage()->reload();
    ASSERT_TRUE(
        env.runUntil([&] { return paymentGateway.requestLog().forPath(PaymentGateway::cardPagePath).size() > loads; }));
    ASSERT_TRUE(env.runUntil(
        [&] { return !payPage()->isLoading() && text("document.getElementById('pay') !== null") == true; }));
    env.runUntilIdle();
    EXPECT_FALSE(std::dynamic_pointer_cast<AlertController>(driver.topScreen()));

    // The card application's link goes to the system; the page stays.
    click("isp");
    ASSERT_TRUE(env.runUntil([&] { return !Application::shared().openedURLs().empty(); }));
    EXPECT_EQ(Application::shared().openedURLs().back().rfind("ispmobile://payment?tid=T", 0), 0u);
    EXPECT_EQ(text("document.getElementById('amount') !== null"), nlohmann::json(true));

    click("pay");
    auto shown = awaitAlert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title(), PaymentPage::paymentSuccessTitle);
    EXPECT_EQ(shown->message(), PaymentPage::paymentSuccessMessage);
    EXPECT_EQ(paymentGateway->payments().back().outcome, PaymentGateway::Outcome::approved);
    dismissAlert();
    settle();
    EXPECT_FALSE(paymentWebView());
    EXPECT_TRUE(checkedRows().empty());
    EXPECT_EQ(requests(kCarsPath).size(), 2u);
}

TEST_F(PaymentPageEngineTest, FailuresWhitenTheReturnPageAndCloseItAfterTheAlertAndTheStopAddressClosesIt)
{
    struct Case {
        const char* button;
        bool unreadable;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        { "fail", false, PaymentPage::paymentFailureTitle, "카드 승인이 거절되었습니다." },
        { "failSilently", false, PaymentPage::paymentFailureTitle, PaymentPage::paymentFailureFallbackMessage },
        { "pay", true, PaymentPage::paymentUnreadableTitle, PaymentPage::paymentUnreadableMessage },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        if (checkedRows().empty()) {
            ASSERT_TRUE(tapRowBox(0));
        }
        payAndReachTheCardPage();
        returnHost->setAnswersUnreadable(c.unreadable);
        click(c.button);
        auto shown = awaitAlert();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->title(), c.title);
        EXPECT_EQ(shown->message(), c.message);
        // The return page's text is there but painted white on white.
        EXPECT_EQ(text("getComputedStyle(document.body).color"), nlohmann::json("rgb(255, 255, 255)"));
        EXPECT_EQ(
            text("getComputedStyle(document.documentElement).backgroundColor"), nlohmann::json("rgb(255, 255, 255)"));
        dismissAlert();
        settle();
        EXPECT_FALSE(paymentWebView());
        EXPECT_TRUE(checkedRows().empty());
    }
    returnHost->setAnswersUnreadable(false);

    ASSERT_TRUE(tapRowBox(0));
    payAndReachTheCardPage();
    click("cancel");
    ASSERT_TRUE(env.runUntil([&] { return !paymentWebView(); }));
    EXPECT_EQ(checkedRows(), (std::vector<int> { 0 }));
    EXPECT_FALSE(alert());
}
