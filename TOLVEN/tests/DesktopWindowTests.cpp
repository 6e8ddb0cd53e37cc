// The application in the desktop shell's window on a Broadway display of
// this process's own: input goes in as a browser's would, through the
// display's web socket, so GTK's own event path delivers it.
#include "HomeFixture.h"

#include "TOLVEN/home/MenuController.h"
#include "devstack/server/DevstackServer.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/gtk/BroadwayDisplay.h"
#include "platform/ui/gtk/DesktopShell.h"
#include "platform/ui/gtk/testing/BroadwayClient.h"
#include "platform/ui/gtk/testing/DesktopShellTesting.h"
#include "platform/web/webkit/WebKitEngine.h"
#include "platform/web/webkit/WebKitWebAuthenticationSession.h"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit/webkit.h>

using namespace tolven;
using namespace tolven::testing;

namespace {

class DesktopWindowTest : public HomeTest {
protected:
    // Its own, even beside another display: the test's client needs its
    // port. Numbers apart from other test processes', which start theirs at
    // the same time.
    static void SetUpTestSuite() { display = platform::ui::BroadwayDisplay::start(whyNot, 100 + ::getpid() % 200); }
    static void TearDownTestSuite() { display.reset(); }

    DesktopWindowTest() { env.runGLibMainContextWhileWaiting(); }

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
        if (!waitWithoutTime([&] { return (size = platform::ui::testing::surfaceSizeOf(*shell)).has_value(); }))
            return false;
        surface = client->waitForSurface(static_cast<int>(size->width), static_cast<int>(size->height));
        return surface.has_value() && waitWithoutTime([&] { return shell->framesDrawn() > 0; });
    }

    // The engine's pages in the window, over the drawn screen.
    std::vector<WebKitWebView*> pagesOver()
    {
        std::vector<WebKitWebView*> pages;
        GtkWidget* overlay = gtk_window_get_child(shell->nativeWindow());
        for (GtkWidget* child = gtk_widget_get_first_child(overlay); child; child = gtk_widget_get_next_sibling(child)) {
            if (WEBKIT_IS_WEB_VIEW(child))
                pages.push_back(WEBKIT_WEB_VIEW(child));
        }
        return pages;
    }

    static inline std::unique_ptr<platform::ui::BroadwayDisplay> display;
    static inline std::string whyNot;
    std::unique_ptr<platform::ui::DesktopShell> shell;
    std::unique_ptr<platform::ui::testing::BroadwayClient> client;
    std::optional<platform::ui::testing::BroadwayClient::Surface> surface;
};

#define SKIP_WITHOUT_DISPLAY()                                                                                                 \
    if (!display)                                                                                                              \
    GTEST_SKIP() << "desktop tests skipped: " << whyNot

TEST_F(DesktopWindowTest, AClickOnTheMenuImageOpensTheMenu)
{
    SKIP_WITHOUT_DISPLAY();
    reachCard();
    ASSERT_TRUE(openWindow());
    auto* image = driver.find("menu");
    ASSERT_TRUE(image);
    const auto centre = image->convertPointTo({ image->bounds().midX(), image->bounds().midY() }, nullptr);
    const auto point = platform::ui::testing::surfacePointOf(*shell, centre);

    client->click(*surface, point.x, point.y);
    // The display's events arrive through GLib, which only a wait without virtual time runs.
    ASSERT_TRUE(waitWithoutTime([&] { return std::dynamic_pointer_cast<MenuController>(driver.topScreen()) != nullptr; }));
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
    std::string why;
    auto engine = platform::WebKitEngine::start(why);
    ASSERT_TRUE(engine) << why;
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
        return gtk_widget_get_opacity(page) == 1 && std::abs(gtk_widget_get_width(page) - gtk_widget_get_width(area)) <= 1
            && std::abs(gtk_widget_get_height(page) - gtk_widget_get_height(area)) <= 1;
    };
    ASSERT_TRUE(waitWithoutTime(shown));

    client->key(GDK_KEY_Escape);
    EXPECT_TRUE(waitWithoutTime([&] { return pagesOver().empty(); }));
}

} // namespace
