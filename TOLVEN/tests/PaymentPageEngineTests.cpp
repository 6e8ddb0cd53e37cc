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
        ASSERT_TRUE(screen && tapRowBox(*screen, 0));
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
        screen->requestPayment();
        ASSERT_TRUE(env.runUntil([&] { return screen->payWebView && screen->payWebView->url() == cardPage && !screen->payWebView->isLoading(); }));
        ASSERT_TRUE(env.runUntil([&] { return text("document.getElementById('pay') !== null") == true; }));
    }

    std::optional<nlohmann::json> text(const std::string& script, platform::WebView* view = nullptr)
    {
        return platform::testing::evaluate(env, view ? *view : *screen->payWebView, script);
    }

    void click(const std::string& id) { screen->payWebView->evaluateJavaScript("document.getElementById('" + id + "').click()"); }

    // The alert that the page's end shows, once it is on screen.
    std::shared_ptr<AlertController> awaitAlert()
    {
        EXPECT_TRUE(env.runUntil([&] { return std::dynamic_pointer_cast<AlertController>(driver.topScreen()) != nullptr; }));
        env.fastForwardBy(presentationAnimationDuration);
        return alert();
    }

    std::shared_ptr<platform::WebKitEngine> engine;
    devstack::testing::RunningService<PaymentGateway> paymentGateway;
    devstack::testing::RunningService<devstack::PaymentResultService> returnHost;
    std::shared_ptr<ParkingController> screen;
};

} // namespace

TEST_F(PaymentPageEngineTest, PaysThroughTheCardPageWithPopupsACardApplicationAndALostContentProcess)
{
    payAndReachTheCardPage();
    // The form went through the gateway's check of the backend's order.
    ASSERT_EQ(paymentGateway->payments().size(), 1u);
    EXPECT_EQ(paymentGateway->payments()[0].moid, gateway->feeOrders().at(0).form["moid"]);

    // A lost content process: the card page comes back.
    auto before = paymentGateway->payments().size();
    webkit_web_view_terminate_web_process(platform::WebKitEngine::nativeView(*screen->payWebView));
    ASSERT_TRUE(env.runUntil([&] { return paymentGateway->payments().size() > before; }));
    ASSERT_TRUE(env.runUntil([&] { return !screen->payWebView->isLoading() && text("document.getElementById('pay') !== null") == true; }));

    // Two pop-ups: the first's close comes while the second is the newest and is ignored.
    screen->payWebView->evaluateJavaScript("window.open('/payment/popup?closeAfter=300');"
                                           "window.open('/payment/popup?closeAfter=900');");
    ASSERT_TRUE(env.runUntil([&] { return screen->popupWebView && screen->popupWebView->url().value_or("").find("900") != std::string::npos; }));
    auto second = screen->popupWebView;
    auto popups = [&] {
        std::vector<std::shared_ptr<View>> shown;
        for (const auto& view : screen->view()->subviews()) {
            if (view != screen->payWebView && std::dynamic_pointer_cast<platform::WebView>(view))
                shown.push_back(view);
        }
        return shown;
    };
    ASSERT_EQ(popups().size(), 2u);
    ASSERT_TRUE(env.runUntil([&] { return !screen->popupWebView; }));
    EXPECT_EQ(second->superview(), nullptr);
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_NE(popups()[0], second);

    // The return page in a sub-frame is not the payment's end.
    screen->payWebView->evaluateJavaScript("var frame = document.createElement('iframe'); frame.src = '" + returnHost.url("/api/result")
        + "'; frame.onload = function () { document.title = 'framed'; }; document.body.appendChild(frame);");
    ASSERT_TRUE(env.runUntil([&] { return text("document.title") == nlohmann::json("framed"); }));
    EXPECT_FALSE(screen->awaitingPGResult);

    // The card application's link goes to the system; the page stays.
    click("isp");
    ASSERT_TRUE(env.runUntil([&] { return !Application::shared().openedURLs().empty(); }));
    EXPECT_EQ(Application::shared().openedURLs().back().rfind("ispmobile://payment?tid=T", 0), 0u);
    EXPECT_EQ(text("document.getElementById('amount') !== null"), nlohmann::json(true));

    click("pay");
    auto shown = awaitAlert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title(), ParkingController::paymentSuccessTitle);
    EXPECT_EQ(shown->message(), ParkingController::paymentSuccessMessage);
    EXPECT_EQ(paymentGateway->payments().back().outcome, PaymentGateway::Outcome::approved);
    dismissAlert();
    settle();
    EXPECT_FALSE(screen->payWebView);
    EXPECT_TRUE(screen->selectedRows.empty());
    EXPECT_EQ(requests(kCarsPath).size(), 2u);
}

TEST_F(PaymentPageEngineTest, FailuresKeepTheWhitenedReturnPageAndTheStopAddressClosesIt)
{
    struct Case {
        const char* button;
        bool unreadable;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        { "fail", false, ParkingController::paymentFailureTitle, "카드 승인이 거절되었습니다." },
        { "failSilently", false, ParkingController::paymentFailureTitle, ParkingController::paymentFailureFallbackMessage },
        { "pay", true, ParkingController::paymentUnreadableTitle, ParkingController::paymentUnreadableMessage },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        payAndReachTheCardPage();
        returnHost->setAnswersUnreadable(c.unreadable);
        click(c.button);
        auto shown = awaitAlert();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->title(), c.title);
        EXPECT_EQ(shown->message(), c.message);
        // The return page's text is there but painted white on white.
        EXPECT_EQ(text("getComputedStyle(document.body).color"), nlohmann::json("rgb(255, 255, 255)"));
        EXPECT_EQ(text("getComputedStyle(document.documentElement).backgroundColor"), nlohmann::json("rgb(255, 255, 255)"));
        dismissAlert();
        EXPECT_TRUE(screen->payWebView);
    }
    returnHost->setAnswersUnreadable(false);

    payAndReachTheCardPage();
    click("cancel");
    ASSERT_TRUE(env.runUntil([&] { return !screen->payWebView; }));
    EXPECT_EQ(screen->selectedRows, (std::set<std::int64_t> { 0 }));
    EXPECT_FALSE(alert());
}
