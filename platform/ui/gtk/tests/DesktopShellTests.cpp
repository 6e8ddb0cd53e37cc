// The shell on a Broadway display of the test's own: what it draws when,
// and its keys, typed through the display's web socket as a browser does.
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/gtk/BroadwayDisplay.h"
#include "platform/ui/gtk/DesktopShell.h"
#include "platform/ui/gtk/testing/BroadwayClient.h"
#include "platform/ui/gtk/testing/DesktopShellTesting.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtk/gtk.h>
#include <unistd.h>

namespace platform::ui {
namespace {

class DesktopShellTest : public testing::UiTest {
protected:
    // Display numbers apart from other test processes', which start theirs at the same time.
    static void SetUpTestSuite() { display = BroadwayDisplay::start(whyNot, 100 + ::getpid() % 200); }
    static void TearDownTestSuite() { display.reset(); }

    DesktopShellTest() { env.runGLibMainContextWhileWaiting(); }

    // Runs GLib's ready sources until none is ready, as an idle main loop would.
    void runGLibUntilQuiet()
    {
        for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i)
            env.runUntilIdle();
    }

    // The shell and a browser's connection to its display, once it has drawn and has the focus.
    void open()
    {
        std::string why;
        shell = DesktopShell::open(why);
        ASSERT_TRUE(shell) << why;
        client = testing::BroadwayClient::connect(display->port(), why);
        ASSERT_TRUE(client) << why;
        ASSERT_TRUE(
            env.runUntil([&] { return shell->framesDrawn() > 0 && gtk_window_is_active(shell->nativeWindow()); }));
    }

    static inline std::unique_ptr<BroadwayDisplay> display;
    static inline std::string whyNot;
    std::unique_ptr<DesktopShell> shell;
    std::unique_ptr<testing::BroadwayClient> client;
};

TEST_F(DesktopShellTest, DrawsAfterAChangeOnlyAndItsKeysTakeScreenshotsAndRecord)
{
    if (!display)
        GTEST_SKIP() << "desktop tests skipped: " << whyNot;
    auto screen = std::make_shared<ViewController>();
    auto label = std::make_shared<Label>();
    label->setText("One");
    label->setFrame({ 20, 100, 200, 40 });
    screen->view()->addSubview(label);
    show(screen);

    ASSERT_NO_FATAL_FAILURE(open());

    // Nothing changes: nothing is drawn, however long GLib runs.
    runGLibUntilQuiet();
    ASSERT_TRUE(shell->isIdle());
    const auto frames = shell->framesDrawn();
    runGLibUntilQuiet();
    EXPECT_EQ(shell->framesDrawn(), frames);
    label->setText("Two");
    EXPECT_TRUE(env.runUntil([&] { return shell->framesDrawn() > frames; }));

    int screenshots = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(
        Application::userDidTakeScreenshotNotification, [&](const Notification&) { ++screenshots; });
    client->key(GDK_KEY_s, GDK_CONTROL_MASK);
    EXPECT_TRUE(env.runUntil([&] { return screenshots == 1; }));
    client->key(GDK_KEY_r, GDK_CONTROL_MASK);
    EXPECT_TRUE(env.runUntil([&] { return Screen::main().isCaptured(); }));
    EXPECT_NE(std::string(gtk_window_get_title(shell->nativeWindow())).find("(screen recording)"), std::string::npos);
    client->key(GDK_KEY_r, GDK_CONTROL_MASK);
    EXPECT_TRUE(env.runUntil([&] { return !Screen::main().isCaptured(); }));
    NotificationCenter::defaultCenter().removeObserver(token);
}

// A drag through GTK's gesture: the pages follow the pointer and settle on
// the nearer page; a click is a tap.
TEST_F(DesktopShellTest, ADragPagesAndAClickTaps)
{
    if (!display)
        GTEST_SKIP() << "desktop tests skipped: " << whyNot;
    auto screen = std::make_shared<ViewController>();
    auto pages = std::make_shared<ScrollView>();
    pages->setFrame({ 0, 100, 390, 300 });
    pages->setContentSize({ 1170, 300 });
    pages->setPagingEnabled(true);
    pages->setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior::never);
    screen->view()->addSubview(pages);
    int taps = 0;
    auto button = std::make_shared<Button>();
    button->setFrame({ 20, 500, 100, 44 });
    button->addTarget(ControlEvent::touchUpInside, [&](Control&) { ++taps; });
    screen->view()->addSubview(button);
    show(screen);
    ASSERT_NO_FATAL_FAILURE(open());
    auto surface = client->waitForSurface(static_cast<int>(testing::surfaceSizeOf(*shell)->width),
        static_cast<int>(testing::surfaceSizeOf(*shell)->height));
    ASSERT_TRUE(surface);

    const Point from = testing::surfacePointOf(*shell, { 300, 250 });
    const Point to = testing::surfacePointOf(*shell, { 60, 255 });
    client->drag(*surface, from.x, from.y, to.x, to.y, 6);
    EXPECT_TRUE(env.runUntil([&] { return pages->contentOffset() == Point { 390, 0 }; }));

    const Point onButton = testing::surfacePointOf(*shell, { 70, 522 });
    client->click(*surface, onButton.x, onButton.y);
    EXPECT_TRUE(env.runUntil([&] { return taps == 1; }));
}

} // namespace
} // namespace platform::ui
