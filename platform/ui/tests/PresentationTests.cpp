/*
 * Checks modal presentation on view controllers hosted in a test window: the order of lifecycle
 * callbacks, the timing of animated presentation on the virtual clock, refused presentations
 * reported to the console, deferred presentation and alert actions. Each test starts from
 * PresentationTest, whose constructor shows a RecordingScreen named home as the window's root, so
 * home's first lifecycle calls are already in `log`. Every screen appends "name event" strings to
 * that one vector, so a single expectation checks how two screens' callbacks interleave.
 */
#include "platform/ui/AlertController.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace std::chrono_literals;

namespace platform::ui {
namespace {

using testing::UiTest;

// Records its lifecycle calls into a shared log.
class RecordingScreen : public ViewController {
public:
    // Holds a reference to the log rather than its own copy, so all screens built over one vector
    // write into it in call order; the vector has to outlive every screen that writes to it.
    RecordingScreen(std::string name, std::vector<std::string>& log)
        : name_(std::move(name))
        , log_(log)
    {
    }
    // Each override only appends and ignores the animated flag, so the log shows which callbacks
    // fire and in what order, not whether they were animated.
    void viewDidLoad() override { log_.push_back(name_ + " load"); }
    void viewWillAppear(bool) override { log_.push_back(name_ + " willAppear"); }
    void viewDidAppear(bool) override { log_.push_back(name_ + " didAppear"); }
    void viewWillDisappear(bool) override { log_.push_back(name_ + " willDisappear"); }
    void viewDidDisappear(bool) override { log_.push_back(name_ + " didDisappear"); }
    void viewWillLayoutSubviews() override { log_.push_back(name_ + " willLayout"); }
    void viewDidLayoutSubviews() override { log_.push_back(name_ + " didLayout"); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class PresentationTest : public UiTest {
protected:
    PresentationTest()
    {
        // Created before show so that the load, appearance and layout calls show triggers are
        // recorded; show runs the environment until idle, so they are all in `log` before a test
        // body starts.
        home = std::make_shared<RecordingScreen>("home", log);
        show(home);
    }
    std::vector<std::string> log;
    std::shared_ptr<RecordingScreen> home;
};

TEST_F(PresentationTest, LifecycleComesInThePlatformsOrder)
{
    // The log left by the fixture's constructor alone: load comes first, and both layout passes
    // fall between willAppear and didAppear.
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "home load", "home willAppear", "home willLayout", "home didLayout", "home didAppear" }));
}

TEST_F(PresentationTest, AnimatedPresentationCompletesOnTheVirtualClock)
{
    // Drops home's initial entries so the expected log below holds only this presentation.
    log.clear();
    auto menu = std::make_shared<RecordingScreen>("menu", log);
    // Full screen takes the covered screen out of the window once presentation finishes, unlike
    // the alert case further down.
    menu->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    bool completed = false;
    home->present(menu, true, [&] { completed = true; });
    // The presenter and presented links are set at once, before any time passes, while the
    // completion waits for the animation.
    EXPECT_EQ(home->presentedViewController(), menu);
    EXPECT_EQ(menu->presentingViewController(), home);
    EXPECT_TRUE(menu->isBeingPresented());

    // 299 ms and then 1 ms pins the end of the animation at exactly 300 ms of virtual time: the
    // completion must not run a millisecond early.
    env.fastForwardBy(299ms);
    EXPECT_FALSE(completed);
    env.fastForwardBy(1ms);
    EXPECT_TRUE(completed);
    EXPECT_EQ(log,
        (std::vector<std::string> { "menu load", "menu willAppear", "home willDisappear", "menu willLayout",
            "menu didLayout", "menu didAppear", "home didDisappear" }));
    // The covered screen leaves the window until it is uncovered again.
    EXPECT_EQ(home->view()->window(), nullptr);
    EXPECT_EQ(menu->view()->window(), window.get());

    log.clear();
    // Even an unanimated dismissal finishes only after the environment runs its pending work,
    // hence runUntilIdle before checking.
    menu->dismiss(false);
    env.runUntilIdle();
    EXPECT_EQ(home->presentedViewController(), nullptr);
    EXPECT_EQ(home->view()->window(), window.get());
    EXPECT_EQ(menu->view()->window(), nullptr);
    // home is laid out again before menu's didDisappear, and home's didAppear comes last of all.
    EXPECT_EQ(log,
        (std::vector<std::string> { "menu willDisappear", "home willAppear", "home willLayout", "home didLayout",
            "menu didDisappear", "home didAppear" }));
}

TEST_F(PresentationTest, PresentingWhileAlreadyPresentingIsRefusedWithAWarning)
{
    auto first = std::make_shared<ViewController>();
    auto second = std::make_shared<ViewController>();
    // Unanimated, so `first` is in place once pending work runs; the next request arrives while
    // home already presents and must be refused.
    home->present(first, false);
    bool secondCompleted = false;
    home->present(second, false, [&] { secondCompleted = true; });
    // A full second of virtual time, well past any animation, shows that the refused completion
    // never runs rather than merely running late.
    env.fastForwardBy(1s);
    EXPECT_EQ(home->presentedViewController(), first);
    EXPECT_FALSE(secondCompleted);
    // Exactly one console line: the refusal is reported once, naming the classes of the controller
    // offered, of the presenter and of the controller it already presents.
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0],
        "Attempt to present <ViewController> on <RecordingScreen> which is already presenting <ViewController>.");

    // The top of the chain may present; a screen outside any window may not.
    first->present(second, false);
    env.runUntilIdle();
    EXPECT_EQ(first->presentedViewController(), second);
    auto loose = std::make_shared<ViewController>();
    // `loose` was never placed in a window, so its request is refused with a different message;
    // only the last captured line is checked.
    loose->present(std::make_shared<ViewController>(), false);
    EXPECT_NE(console.back().find("whose view is not in the window hierarchy"), std::string::npos);

    // Dismissing from the bottom takes the whole chain away.
    home->dismiss(false);
    env.runUntilIdle();
    EXPECT_EQ(home->presentedViewController(), nullptr);
    EXPECT_EQ(first->presentedViewController(), nullptr);
    EXPECT_EQ(second->view()->window(), nullptr);
}

TEST_F(PresentationTest, AScreenStillBeingPresentedPresentsOnceItHasAppeared)
{
    auto child = std::make_shared<ViewController>();
    auto grandchild = std::make_shared<ViewController>();
    // Animated, so child is still being presented when it asks to present grandchild; the request
    // is held until child has appeared instead of being refused.
    home->present(child, true);
    child->present(grandchild, false);
    EXPECT_EQ(child->presentedViewController(), nullptr);
    // 300 ms ends child's presentation, and runUntilIdle then lets the held request run; the empty
    // console shows no warning was logged for it.
    env.fastForwardBy(300ms);
    env.runUntilIdle();
    EXPECT_EQ(child->presentedViewController(), grandchild);
    EXPECT_TRUE(console.empty());
}

TEST_F(PresentationTest, AlertActionDismissesAndThenRunsItsHandler)
{
    auto alert = std::make_shared<AlertController>("Title", "Message", AlertControllerStyle::alert);
    std::vector<std::string> events;
    // The handler records whether home still presents something when it runs, which tells whether
    // it ran before or after the alert went away.
    alert->addAction(std::make_shared<AlertAction>("OK", AlertActionStyle::defaultStyle, [&](AlertAction& a) {
        events.push_back(
            "handler " + a.title() + (home->presentedViewController() ? " while shown" : " after dismissal"));
    }));
    // An action made without a handler; tapping it must add no event.
    alert->addAction(std::make_shared<AlertAction>("Cancel", AlertActionStyle::cancel));
    home->present(alert, true);
    env.fastForwardBy(300ms);
    // Unlike the full-screen case, home's view stays in the window while the alert is shown.
    EXPECT_EQ(home->view()->window(), window.get()) << "an alert leaves its presenter on screen";

    // A message changed after presentation must reach the displayed text once layout runs; the
    // search walks the alert's whole view tree, as no particular subview is named.
    alert->setMessage("Changed");
    window->layoutIfNeeded();
    bool found = false;
    forEachView(
        *alert->view(), [&](View& v) { found = found || v.displayedText() == std::optional<std::string>("Changed"); });
    EXPECT_TRUE(found);

    // OK tapped twice and then Cancel: exactly one handler run is expected, and none until the 300
    // ms dismissal animation has passed.
    alert->performAction(*alert->actions()[0]);
    alert->performAction(*alert->actions()[0]);
    alert->performAction(*alert->actions()[1]);
    EXPECT_TRUE(events.empty());
    env.fastForwardBy(300ms);
    EXPECT_EQ(events, (std::vector<std::string> { "handler OK after dismissal" }));
}

} // namespace
} // namespace platform::ui
