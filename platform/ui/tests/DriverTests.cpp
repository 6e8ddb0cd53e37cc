/*
 * Tests UiDriver, which finds views by accessibility identifier or text and acts on them through
 * the window's touch path, as a finger would. Each test shows a CardScreen whose Pay button can be
 * disabled or covered by an overlay, and whose paging scroll view takes horizontal drags. Taps,
 * drags, scrolls and picks are expected to fail where a real touch would, such as behind a
 * covering view or with a gesture recogniser turned off. The last test checks that simulated
 * screenshots, recording and state changes post their notifications.
 */
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/testing/UiDriver.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace std::chrono_literals;

namespace platform::ui {
namespace {

using testing::UiTest;

// A title, a Pay button counting touch-up-inside taps, a hidden cover over the button, and two
// 390-wide pages in a scroll view, all built in viewDidLoad.
class CardScreen final : public ViewController {
public:
    std::shared_ptr<Button> pay = std::make_shared<Button>();
    // Spans y 600 to 700, over the button's 620 to 664, so showing it blocks taps on the button.
    std::shared_ptr<View> cover = std::make_shared<View>(Rect { 0, 600, 390, 100 });
    std::shared_ptr<ScrollView> pages = std::make_shared<ScrollView>();
    int payTaps = 0;

    void viewDidLoad() override
    {
        auto title = std::make_shared<Label>();
        title->setText("사원증");
        title->setFrame({ 20, 60, 200, 30 });
        view()->addSubview(title);
        pay->setTitle("Pay");
        pay->setAccessibilityIdentifier("pay");
        pay->setFrame({ 20, 620, 100, 44 });
        pay->addTarget(ControlEvent::touchUpInside, [this](Control&) { ++payTaps; });
        view()->addSubview(pay);
        cover->setAccessibilityIdentifier("cover");
        cover->setHidden(true);
        view()->addSubview(cover);
        pages->setFrame({ 0, 100, 390, 400 });
        pages->setContentSize({ 780, 400 });
        pages->setPagingEnabled(true);
        // Without inset adjustment, the pages rest at offsets 0 and 390.
        pages->setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior::never);
        view()->addSubview(pages);
    }
};

// Shows a new CardScreen before each test for the driver to act on.
class DriverTest : public UiTest {
protected:
    DriverTest()
    {
        screen = std::make_shared<CardScreen>();
        show(screen);
    }
    UiDriver driver;
    std::shared_ptr<CardScreen> screen;
};

TEST_F(DriverTest, TapsReachOnlyWhatAFingerWouldReach)
{
    EXPECT_TRUE(driver.tap(driver.find("pay")));
    EXPECT_EQ(screen->payTaps, 1);

    screen->pay->setEnabled(false);
    // A disabled button takes the tap without calling its target.
    driver.tap(driver.find("pay"));
    screen->pay->setEnabled(true);
    screen->cover->setHidden(false);
    // Shown now, the cover sits over the button, so the next tap lands on it.
    EXPECT_EQ(driver.find("cover"), screen->cover.get());
    driver.tap(driver.find("pay"));
    EXPECT_EQ(screen->payTaps, 1) << "disabled, then covered";

    // A view that takes no touches is passed over, so the tap reaches the button below.
    screen->cover->setUserInteractionEnabled(false);
    driver.tap(driver.find("pay"));
    EXPECT_EQ(screen->payTaps, 2) << "a cover that takes no touches lets them through";
    EXPECT_EQ(driver.findText("Pay"), screen->pay.get());
    EXPECT_EQ(driver.find("nothing"), nullptr);
}

TEST_F(DriverTest, AlertButtonsAreTappedByTitleAndTextsComeFromTheTopScreen)
{
    // Texts read top to bottom: the title at y 60 before the button at y 620.
    EXPECT_EQ(driver.textsOnTopScreen(), (std::vector<std::string> { "사원증", "Pay" }));
    auto alert = std::make_shared<AlertController>("Title", "Body", AlertControllerStyle::alert);
    bool confirmed = false;
    alert->addAction(
        std::make_shared<AlertAction>("확인", AlertActionStyle::defaultStyle, [&](AlertAction&) { confirmed = true; }));
    screen->present(alert, true);
    // Lets the presentation finish before reading the top screen.
    env.fastForwardBy(300ms);
    EXPECT_EQ(driver.topScreenClassName(), "AlertController");
    EXPECT_EQ(driver.textsOnTopScreen(), (std::vector<std::string> { "Title", "Body", "확인" }));
    // No button has that title, so nothing is tapped.
    EXPECT_FALSE(driver.tapAlertButton("취소"));
    EXPECT_TRUE(driver.tapAlertButton("확인"));
    env.fastForwardBy(300ms);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(driver.topScreen(), screen);
}

// A view that gets its badge when it lays out, as a table gets its rows.
class BadgedView final : public View {
public:
    // The guard adds the badge on the first layout only, never a second one.
    void layoutSubviews() override
    {
        if (!subviews().empty())
            return;
        auto badge = std::make_shared<View>(Rect { 0, 0, 10, 10 });
        badge->setAccessibilityIdentifier("badge");
        addSubview(badge);
    }
};

TEST_F(DriverTest, FindAllReadsTopToBottomThenLeftToRightAndFindInLaysOutItsOwnTree)
{
    // Returns a raw pointer; parent holds the shared_ptr.
    auto seat = [&](View& parent, Rect frame) {
        auto view = std::make_shared<View>(frame);
        view->setAccessibilityIdentifier("seat");
        parent.addSubview(view);
        return view.get();
    };
    View& seats = *screen->view();
    View* lowRight = seat(seats, { 200, 300, 50, 50 });
    View* lowLeft = seat(seats, { 20, 300, 50, 50 });
    View* top = seat(seats, { 200, 200, 50, 50 });
    auto row = std::make_shared<View>(Rect { 0, 250, 390, 50 });
    seats.addSubview(row);
    View* middle = seat(*row, { 100, 0, 50, 50 });
    seat(seats, { 20, 100, 50, 50 })->setHidden(true);
    // Ordered by window y then x: top at 200, middle at 250 + 0 in row, then the two at 300 left
    // before right; the hidden seat is left out.
    EXPECT_EQ(driver.findAll("seat"), (std::vector<View*> { top, middle, lowLeft, lowRight }));

    // Neither in the key window nor in any: each is laid out where it is before the search.
    auto elsewhere = std::make_shared<Window>();
    auto away = std::make_shared<ViewController>();
    elsewhere->setRootViewController(away);
    auto badged = std::make_shared<BadgedView>();
    away->view()->addSubview(badged);
    auto alone = std::make_shared<BadgedView>();
    // One root is in another window and one in none; the badge exists in each only once findIn has
    // laid it out.
    for (View* root : { away->view().get(), static_cast<View*>(alone.get()) }) {
        SCOPED_TRACE(root->window() ? "in another window" : "in no window");
        View* found = driver.findIn(*root, "badge");
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->isDescendantOf(*root));
    }
    // find searches only the key window.
    EXPECT_EQ(driver.find("badge"), nullptr) << "the key window shows neither";
}

TEST_F(DriverTest, ScrollingSettlesOnAPageAndTellsTheDelegate)
{
    struct Recorder : ScrollViewDelegate {
        std::vector<double> offsets;
        void scrollViewDidScroll(ScrollView& s) override { offsets.push_back(s.contentOffset().x); }
    };
    auto recorder = std::make_shared<Recorder>();
    screen->pages->setDelegate(recorder);
    driver.scroll(*screen->pages, { 250, 0 });
    // Expected to add no offsets: the pages already rest on the last page, at 780 − 390 = 390.
    driver.scroll(*screen->pages, { 5000, 0 });
    driver.scroll(*screen->pages, { 100, 0 });
    // The delegate hears where the finger lets go, then the page it settles on.
    EXPECT_EQ(recorder->offsets, (std::vector<double> { 250, 390, 100, 0 }));
}

TEST_F(DriverTest, DragsTakeTheWindowsTouchPathToScrollViewsAndPickers)
{
    // picked stores component × 10 + row, so 12 is row 2 of component 1.
    struct Rows final : PickerViewDataSource, PickerViewDelegate {
        std::vector<int> picked;
        int numberOfComponents(PickerView&) override { return 2; }
        int numberOfRows(PickerView&, int) override { return 6; }
        std::shared_ptr<View> viewForRow(PickerView&, int, int, std::shared_ptr<View>) override
        {
            return std::make_shared<View>();
        }
        void didSelectRow(PickerView&, int row, int component) override { picked.push_back(component * 10 + row); }
    };
    auto rows = std::make_shared<Rows>();
    auto picker = std::make_shared<PickerView>();
    picker->setFrame({ 0, 680, 390, 160 });
    picker->setDataSource(rows);
    picker->setDelegate(rows);
    screen->view()->addSubview(picker);

    // Sideways over the pages: they follow the finger and settle on the nearer page.
    EXPECT_TRUE(driver.drag({ 300, 300 }, { 50, 300 }));
    EXPECT_EQ(screen->pages->contentOffset(), (Point { 390, 0 }));
    EXPECT_FALSE(driver.drag({ 200, 300 }, { 200, 100 })) << "they do not scroll up and down";
    EXPECT_EQ(screen->pages->contentOffset(), (Point { 390, 0 }));

    // Up over the picker's right wheel: it turns a row per row height and tells its delegate once.
    EXPECT_TRUE(driver.drag({ 300, 760 }, { 300, 760 - 2.4 * PickerView::rowHeight }));
    EXPECT_EQ(rows->picked, (std::vector<int> { 12 }));
    EXPECT_EQ(picker->selectedRow(0), 0);

    // A touch that stays within the slop taps where it came down.
    EXPECT_TRUE(driver.drag({ 70, 642 }, { 70 + Window::tapSlop, 642 }));
    EXPECT_EQ(screen->payTaps, 1);
    EXPECT_TRUE(driver.tap(screen->pay.get()));
    EXPECT_EQ(screen->payTaps, 2);

    // The driver's scroll is such a drag: without the pages' recogniser, nothing moves them.
    screen->pages->panGestureRecognizer().setEnabled(false);
    // With the pan recogniser off, asking for offset 0 leaves the pages on 390.
    driver.scroll(*screen->pages, { 0, 0 });
    EXPECT_EQ(screen->pages->contentOffset(), (Point { 390, 0 }));
    screen->pages->panGestureRecognizer().setEnabled(true);
    driver.scroll(*screen->pages, { 0, 0 });
    EXPECT_EQ(screen->pages->contentOffset(), (Point { 0, 0 }));

    // So is its pick: it turns the wheel with the picker's recogniser, also
    // onto the row it is on (the delegate hears that too), and a covered
    // picker is out of reach.
    picker->panGestureRecognizer().setEnabled(false);
    EXPECT_FALSE(driver.pickRow(*picker, 4, 0));
    picker->panGestureRecognizer().setEnabled(true);
    EXPECT_TRUE(driver.pickRow(*picker, 4, 0));
    EXPECT_TRUE(driver.pickRow(*picker, 4, 0));
    // One entry per pick that went through; row 4 of component 0 gives 4, twice.
    EXPECT_EQ(rows->picked, (std::vector<int> { 12, 4, 4 }));
    // Added over the picker with its frame, so it takes the touches.
    auto cover = std::make_shared<View>();
    cover->setFrame(picker->frame());
    screen->view()->addSubview(cover);
    EXPECT_FALSE(driver.pickRow(*picker, 1, 0));
    EXPECT_EQ(picker->selectedRow(0), 4);
}

TEST_F(DriverTest, ScreenshotsRecordingAndStatesPostTheirNotifications)
{
    std::vector<std::string> posted;
    std::vector<NotificationCenter::Token> tokens;
    // The observers capture these locals by reference, so they are removed before the test
    // returns.
    for (const char* name : { Application::userDidTakeScreenshotNotification, Screen::capturedDidChangeNotification,
             Application::willResignActiveNotification, Application::didBecomeActiveNotification })
        tokens.push_back(NotificationCenter::defaultCenter().addObserver(
            name, [&](const Notification& n) { posted.push_back(n.name); }));
    // Launch posts are cleared so only the driver's actions are checked.
    Application::shared().launch(std::make_shared<ApplicationDelegate>());
    posted.clear();

    driver.takeScreenshot();
    driver.startScreenRecording();
    // A second start while recording posts nothing: one notification at start, one at stop.
    driver.startScreenRecording();
    EXPECT_TRUE(Screen::main().isCaptured());
    driver.stopScreenRecording();
    driver.resignActive();
    driver.becomeActive();
    EXPECT_EQ(posted,
        (std::vector<std::string> { Application::userDidTakeScreenshotNotification,
            Screen::capturedDidChangeNotification, Screen::capturedDidChangeNotification,
            Application::willResignActiveNotification, Application::didBecomeActiveNotification }));
    for (auto token : tokens)
        NotificationCenter::defaultCenter().removeObserver(token);
}

} // namespace
} // namespace platform::ui
