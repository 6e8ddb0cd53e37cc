// The application in the desktop shell's window on a Broadway display of
// this process's own: input goes in as a browser's would, through the
// display's web socket, so GTK's own event path delivers it.
#include "HomeFixture.h"
#include "ParkingFixture.h"

#include "TOLVEN/home/MenuController.h"
#include "TOLVEN/parking/PaymentPage.h"
#include "devstack/payment/PaymentGateway.h"
#include "devstack/payment/PaymentResultService.h"
#include "devstack/server/DevstackServer.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/gtk/BroadwayDisplay.h"
#include "platform/ui/gtk/DesktopShell.h"
#include "platform/ui/gtk/testing/BroadwayClient.h"
#include "platform/ui/gtk/testing/DesktopShellTesting.h"
#include "platform/web/webkit/WebKitEngine.h"
#include "platform/web/webkit/WebKitWebAuthenticationSession.h"
#include "platform/web/webkit/testing/WebKitTestSupport.h"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit/webkit.h>

using namespace tolven;
using namespace tolven::testing;

namespace {

// The process's own Broadway display, even beside another display: the
// tests' client needs its port. One for every suite, as GTK keeps to the
// display it started on; it stops when the process ends. Numbers apart from
// other test processes', which start theirs at the same time.
platform::ui::BroadwayDisplay* processDisplay(std::string& whyNot)
{
    static std::string why;
    static const auto display = platform::ui::BroadwayDisplay::start(why, 100 + ::getpid() % 200);
    whyNot = why;
    return display.get();
}

// A fixture's application in the shell's window on the process's display,
// and a browser's connection to it.
template<class Fixture> class InWindow : public Fixture {
protected:
    static void SetUpTestSuite() { display = processDisplay(whyNot); }

    InWindow() { this->env.runGLibMainContextWhileWaiting(); }

    // The shell's window on the display, and a browser's connection to it.
    bool openWindow()
    {
        std::string why;
        shell = platform::ui::DesktopShell::open(why);
        if (!shell) {
            ADD_FAILURE() << why;
            return false;
        }
        client = platform::ui::testing::BroadwayClient::connect(display->port(), why);
        if (!client) {
            ADD_FAILURE() << why;
            return false;
        }
        std::optional<platform::ui::Size> size;
        if (!this->env.runUntil([&] { return (size = platform::ui::testing::surfaceSizeOf(*shell)).has_value(); }))
            return false;
        surface = client->waitForSurface(static_cast<int>(size->width), static_cast<int>(size->height));
        return surface.has_value() && this->env.runUntil([&] { return shell->framesDrawn() > 0; });
    }

    // The engine's pages in the window, over the drawn screen.
    std::vector<WebKitWebView*> pagesOver()
    {
        std::vector<WebKitWebView*> pages;
        GtkWidget* overlay = gtk_window_get_child(shell->nativeWindow());
        for (GtkWidget* child = gtk_widget_get_first_child(overlay); child;
             child = gtk_widget_get_next_sibling(child)) {
            if (WEBKIT_IS_WEB_VIEW(child))
                pages.push_back(WEBKIT_WEB_VIEW(child));
        }
        return pages;
    }

    // A click on the middle of `view` as the window shows it.
    void click(const platform::ui::View& view)
    {
        const auto centre = view.convertPointTo({ view.bounds().midX(), view.bounds().midY() }, nullptr);
        const auto point = platform::ui::testing::surfacePointOf(*shell, centre);
        client->click(*surface, point.x, point.y);
    }

    static inline platform::ui::BroadwayDisplay* display = nullptr;
    static inline std::string whyNot;
    std::unique_ptr<platform::ui::DesktopShell> shell;
    std::unique_ptr<platform::ui::testing::BroadwayClient> client;
    std::optional<platform::ui::testing::BroadwayClient::Surface> surface;
};

using DesktopWindowTest = InWindow<HomeTest>;

// Paying in the window: the parking screen over the home screen, its
// payment page on the real engine against the devstack's payment gateway and
// return host.
class PaymentWindowTest : public InWindow<ParkingTest> {
protected:
    // The window, and in it the gateway's card page for the first month, lying over the drawn screen.
    void reachTheCardPage()
    {
        engine = platform::testing::startWebKitOrSkip(env);
        ASSERT_TRUE(engine);
        ASSERT_TRUE(engine->allowServerCertificate(devstack::prepareDevstackTls(platform::dataRoot()).certificateFile));
        auto hostOf = [](const std::string& url) { return url.substr(std::string("https://").size()); };
        env.setInfoValue(GatewayConfiguration::webHostKey, "mcard.tolven.test");
        env.setInfoValue(GatewayConfiguration::paymentReturnHostKey, hostOf(returnHost.url()));
        env.setInfoValue(GatewayConfiguration::paymentScriptHostKey, hostOf(paymentGateway.url()));
        ASSERT_TRUE(openWindow());
        ASSERT_TRUE(openParking() && tapRowBox(0));
        tapPay();
        const auto cardPage = paymentGateway.url(devstack::PaymentGateway::cardPagePath);
        ASSERT_TRUE(env.runUntil(
            [&] { return paymentWebView() && paymentWebView()->url() == cardPage && !paymentWebView()->isLoading(); }));
        ASSERT_TRUE(env.runUntil([&] {
            return platform::testing::evaluate(env, *paymentWebView(), "document.getElementById('pay') !== null")
                == true;
        }));
        ASSERT_TRUE(env.runUntil([&] {
            auto pages = pagesOver();
            return pages.size() == 1 && gtk_widget_get_opacity(GTK_WIDGET(pages[0])) == 1;
        }));
    }

    // Pixels of the window's picture that are nearly black, inside `view` as the window shows it.
    int darkPixelsIn(const platform::ui::Image& picture, const platform::ui::View& view)
    {
        const auto topLeft = platform::ui::testing::windowPointOf(
            *shell, view.convertPointTo({ view.bounds().minX(), view.bounds().minY() }, nullptr));
        const auto bottomRight = platform::ui::testing::windowPointOf(
            *shell, view.convertPointTo({ view.bounds().maxX(), view.bounds().maxY() }, nullptr));
        int dark = 0;
        for (auto y = static_cast<int>(topLeft.y); y < static_cast<int>(bottomRight.y); ++y) {
            for (auto x = static_cast<int>(topLeft.x); x < static_cast<int>(bottomRight.x); ++x) {
                const auto c = picture.colorAtPixel(x, y);
                dark += c.red + c.green + c.blue < 0.9;
            }
        }
        return dark;
    }

    std::shared_ptr<platform::WebKitEngine> engine;
    devstack::testing::RunningService<devstack::PaymentGateway> paymentGateway;
    devstack::testing::RunningService<devstack::PaymentResultService> returnHost;
};

#define SKIP_WITHOUT_DISPLAY()                                                                                         \
    if (!display)                                                                                                      \
    GTEST_SKIP() << "desktop tests skipped: " << whyNot

TEST_F(DesktopWindowTest, AClickOnTheMenuImageOpensTheMenu)
{
    SKIP_WITHOUT_DISPLAY();
    reachCard();
    ASSERT_TRUE(openWindow());
    auto* image = driver.find("menu");
    ASSERT_TRUE(image);

    click(*image);
    // The display's events arrive through GLib, which only a wait without virtual time runs.
    ASSERT_TRUE(
        waitWithoutTime([&] { return std::dynamic_pointer_cast<MenuController>(driver.topScreen()) != nullptr; }));
    auto menu = std::dynamic_pointer_cast<MenuController>(driver.topScreen());
    EXPECT_FALSE(menu->presentedViewController());
    // The window draws the menu once its presentation has played, then rests.
    ASSERT_TRUE(waitUntil([&] { return !menu->isBeingPresented(); }));
    const auto frames = shell->framesDrawn();
    EXPECT_TRUE(waitWithoutTime([&] { return shell->isIdle() && shell->framesDrawn() > frames; }));
}

TEST_F(DesktopWindowTest, LosingTheFocusStopsTheCardAndRegainingItStartsItAgain)
{
    SKIP_WITHOUT_DISPLAY();
    reachCard();
    ASSERT_TRUE(openWindow());
    auto* window = shell->nativeWindow();
    ASSERT_TRUE(waitWithoutTime([&] { return gtk_window_is_active(window); }));
    env.fastForwardBy(1s);
    ASSERT_TRUE(phoneAdvertises());

    // Another window takes the focus, as a click on it would.
    GtkWindow* other = GTK_WINDOW(gtk_window_new());
    gtk_window_present(other);
    ASSERT_TRUE(waitWithoutTime([&] { return !gtk_window_is_active(window); }));
    EXPECT_EQ(platform::ui::Application::shared().applicationState(), platform::ui::ApplicationState::inactive);
    EXPECT_TRUE(waitUntil([&] { return !phoneAdvertises(); }));

    gtk_window_present(window);
    ASSERT_TRUE(waitWithoutTime([&] { return gtk_window_is_active(window); }));
    EXPECT_EQ(platform::ui::Application::shared().applicationState(), platform::ui::ApplicationState::active);
    EXPECT_TRUE(waitUntil([&] { return phoneAdvertises(); }));
    gtk_window_destroy(other);
}

TEST_F(DesktopWindowTest, TheSignInPageCoversTheWindowAndEscapeClosesIt)
{
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(openWindow());
    auto engine = platform::testing::startWebKitOrSkip(env);
    ASSERT_TRUE(engine);
    engine->allowServerCertificate(devstack::prepareDevstackTls(platform::dataRoot()).certificateFile);
    platform::WebAuthenticationSession::setFactory(platform::WebKitWebAuthenticationSession::factory());
    launch();

    GtkWidget* area = gtk_widget_get_first_child(gtk_window_get_child(shell->nativeWindow()));
    auto shown = [&] {
        auto pages = pagesOver();
        // Loaded: the provider's page has its title.
        if (pages.size() != 1 || g_strcmp0(webkit_web_view_get_title(pages[0]), "Brantwick sign-in") != 0)
            return false;
        auto* page = GTK_WIDGET(pages[0]);
        return gtk_widget_get_opacity(page) == 1
            && std::abs(gtk_widget_get_width(page) - gtk_widget_get_width(area)) <= 1
            && std::abs(gtk_widget_get_height(page) - gtk_widget_get_height(area)) <= 1;
    };
    ASSERT_TRUE(waitWithoutTime(shown));

    client->key(GDK_KEY_Escape);
    EXPECT_TRUE(waitWithoutTime([&] { return pagesOver().empty(); }));
}

} // namespace

TEST_F(PaymentWindowTest, TheAlertAfterPayingShowsOverThePageAndTakesTheClick)
{
    SKIP_WITHOUT_DISPLAY();
    ASSERT_NO_FATAL_FAILURE(reachTheCardPage());

    paymentWebView()->evaluateJavaScript("document.getElementById('pay').click()");
    ASSERT_TRUE(env.runUntil(
        [&] { return std::dynamic_pointer_cast<platform::ui::AlertController>(driver.topScreen()) != nullptr; }));
    env.fastForwardBy(platform::ui::presentationAnimationDuration);
    auto shown = alert();
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->title(), PaymentPage::paymentSuccessTitle);
    // Drawn once it has come in; the page stays in the window under it.
    const auto frames = shell->framesDrawn();
    ASSERT_TRUE(env.runUntil([&] { return shell->isIdle() && shell->framesDrawn() > frames; }));
    ASSERT_EQ(pagesOver().size(), 1u);

    const auto file = env.dataFolder() / "window.png";
    ASSERT_TRUE(platform::ui::testing::saveWindowPicture(*shell, file));
    auto picture = platform::ui::Image::fromFile(file);
    ASSERT_TRUE(picture);
    auto* title = driver.findText(*shown->title());
    ASSERT_TRUE(title);
    EXPECT_GT(darkPixelsIn(*picture, *title), 20) << "the alert's title is not to be seen in " << file;
    // The dimming around the alert lies over the white return page too.
    const auto belowTheAlert = platform::ui::testing::windowPointOf(*shell, { 20, 780 });
    const auto dimmed = picture->colorAtPixel(static_cast<int>(belowTheAlert.x), static_cast<int>(belowTheAlert.y));
    EXPECT_LT(dimmed.red + dimmed.green + dimmed.blue, 2.8);

    auto* confirm = driver.findText("확인");
    ASSERT_TRUE(confirm);
    click(*confirm);
    // The display's events arrive through GLib, which only a wait without virtual time runs.
    ASSERT_TRUE(env.runUntil([&] { return shown->isBeingDismissed(); }));
    EXPECT_TRUE(env.runWithTimeUntil(
        [&] { return !std::dynamic_pointer_cast<platform::ui::AlertController>(driver.topScreen()); }));
}
