/*
 * Drives a PointerTracker over one screen of nested controls and checks where each press, move and
 * release lands: the button taps only when the pointer stays within the slop, sideways drags page
 * the cards, vertical drags scroll the outer list, and picker drags turn the wheel a row per row
 * height. Each test gets a fresh PointerScreen shown by the fixture. The drag helper presses,
 * moves once to the midpoint and releases, so every drag has a move the tracker can read.
 */
#include "platform/ui/gtk/PointerTracker.h"

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace std::chrono_literals;

namespace platform::ui {
namespace {

// Six numbered labels in one component; `picked` keeps each didSelectRow in order, so tests check
// both which rows were chosen and how many times the delegate heard.
class Rows final : public PickerViewDataSource, public PickerViewDelegate {
public:
    std::vector<int> picked;
    int numberOfComponents(PickerView&) override { return 1; }
    int numberOfRows(PickerView&, int) override { return 6; }
    std::shared_ptr<View> viewForRow(PickerView&, int row, int, std::shared_ptr<View>) override
    {
        auto label = std::make_shared<Label>();
        label->setText(std::to_string(row));
        return label;
    }
    void didSelectRow(PickerView&, int row, int) override { picked.push_back(row); }
};

// A list that scrolls down, holding cards that page sideways, a button under
// them, and a picker at the bottom.
class PointerScreen final : public ViewController {
public:
    std::shared_ptr<ScrollView> list = std::make_shared<ScrollView>();
    std::shared_ptr<ScrollView> cards = std::make_shared<ScrollView>();
    std::shared_ptr<Button> button = std::make_shared<Button>();
    std::shared_ptr<PickerView> picker = std::make_shared<PickerView>();
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    int taps = 0;

    void viewDidLoad() override
    {
        // Content of 1200 in a 600-tall frame lets the list scroll down by up to 600.
        list->setFrame({ 0, 0, 390, 600 });
        list->setContentSize({ 390, 1200 });
        list->setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior::never);
        view()->addSubview(list);
        // Three pages 390 wide; paging settles the offset on 0, 390 or 780.
        cards->setFrame({ 0, 100, 390, 300 });
        cards->setContentSize({ 1170, 300 });
        cards->setPagingEnabled(true);
        cards->setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior::never);
        list->addSubview(cards);
        // Inside the list, so with the list at rest the button's centre is at (70, 472), where the
        // tests press.
        button->setFrame({ 20, 450, 100, 44 });
        button->addTarget(ControlEvent::touchUpInside, [this](Control&) { ++taps; });
        list->addSubview(button);
        // Outside the list, at 628; its middle is 628 + 216 / 2 = 736.
        picker->setFrame({ 0, 628, 390, 216 });
        picker->setDataSource(rows);
        picker->setDelegate(rows);
        view()->addSubview(picker);
    }
};

class PointerTrackerTest : public testing::UiTest {
protected:
    PointerTrackerTest()
    {
        screen = std::make_shared<PointerScreen>();
        show(screen);
    }

    void drag(Point from, Point to)
    {
        pointer.press(from);
        pointer.move({ (from.x + to.x) / 2, (from.y + to.y) / 2 });
        pointer.release(to);
    }

    std::shared_ptr<PointerScreen> screen;
    PointerTracker pointer;
};

TEST_F(PointerTrackerTest, APressThatStaysIsATapAndOneThatMovesIsNot)
{
    pointer.press({ 70, 472 });
    // Moving by exactly tapSlop still taps; the next press moves tapSlop + 1 and does not.
    pointer.move({ 70 + Window::tapSlop, 472 });
    pointer.release({ 70 + Window::tapSlop, 472 });
    EXPECT_EQ(screen->taps, 1);

    pointer.press({ 70, 472 });
    pointer.move({ 70, 472 + Window::tapSlop + 1 });
    pointer.release({ 70, 472 });
    EXPECT_EQ(screen->taps, 1) << "a finger that wandered drags";

    pointer.press({ 70, 472 });
    // After a cancel, the release that follows counts as nothing.
    pointer.cancel();
    pointer.release({ 70, 472 });
    EXPECT_EQ(screen->taps, 1) << "a lost pointer taps nothing";
}

TEST_F(PointerTrackerTest, DragsScrollTheWayTheyMoveAndPagesSettleOnAPage)
{
    // Sideways over the cards: they follow the finger, then settle on the nearer page.
    pointer.press({ 300, 250 });
    // Moved 100 to the left, so the cards go to 100 while the list, which only scrolls vertically,
    // stays put.
    pointer.move({ 200, 255 });
    EXPECT_EQ(screen->cards->contentOffset(), (Point { 100, 0 }));
    EXPECT_EQ(screen->list->contentOffset(), (Point { 0, 0 }));
    // A total of 250 to the left is past half a page (195), so the cards settle on page 390.
    pointer.release({ 50, 255 });
    EXPECT_EQ(screen->cards->contentOffset(), (Point { 390, 0 })) << "the model settles at once";
    // Lets the settle finish so the next drag starts from rest.
    env.fastForwardBy(ScrollView::settleDuration);

    // 150 to the right from 390 would leave 240, less than half a page back, so it returns to 390.
    drag({ 100, 250 }, { 250, 250 });
    EXPECT_EQ(screen->cards->contentOffset(), (Point { 390, 0 })) << "less than half a page goes back";
    // 330 right from 390 leaves 60, which is nearer 0; the second drag would go below 0.
    drag({ 50, 250 }, { 380, 250 });
    drag({ 50, 250 }, { 380, 250 });
    EXPECT_EQ(screen->cards->contentOffset(), (Point { 0, 0 })) << "never past the first page";

    // Up over the cards: the list, which scrolls that way, takes the drag.
    drag({ 200, 350 }, { 200, 150 });
    EXPECT_EQ(screen->cards->contentOffset(), (Point { 0, 0 }));
    // A 200 upward drag scrolls the list by 200 while the cards keep 0.
    EXPECT_EQ(screen->list->contentOffset(), (Point { 0, 200 }));
    drag({ 200, 100 }, { 200, 590 });
    // 490 down from 200 would reach -290; the list stops at 0.
    EXPECT_EQ(screen->list->contentOffset(), (Point { 0, 0 })) << "not above the top";
}

TEST_F(PointerTrackerTest, DraggingAPickerSpinsItARowPerRowHeightAndTellsItsDelegateOnce)
{
    // Lays out the rows before the wheel is measured against them.
    screen->picker->layoutIfNeeded();
    const Point middle { 195, 628 + 108 };
    pointer.press(middle);
    pointer.move({ middle.x, middle.y - 2 * PickerView::rowHeight });
    // Two row heights up selects row 2 while the finger is still down, without telling the
    // delegate.
    EXPECT_EQ(screen->picker->selectedRow(0), 2);
    EXPECT_TRUE(screen->rows->picked.empty()) << "the wheel still turns";
    // 3.4 row heights rounds to row 3, and the release reports it once.
    pointer.release({ middle.x, middle.y - 3.4 * PickerView::rowHeight });
    EXPECT_EQ(screen->rows->picked, (std::vector<int> { 3 }));

    drag(middle, { middle.x, middle.y + 10 * PickerView::rowHeight });
    // Ten rows down from 3 would reach -7; the wheel stops at row 0.
    EXPECT_EQ(screen->rows->picked, (std::vector<int> { 3, 0 })) << "no further than the first row";

    // A tap on the row below the selection spins to it.
    pointer.press({ middle.x, middle.y + PickerView::rowHeight });
    pointer.release({ middle.x, middle.y + PickerView::rowHeight });
    // From row 0, a tap one row below the middle selects row 1.
    EXPECT_EQ(screen->rows->picked, (std::vector<int> { 3, 0, 1 }));
}

} // namespace
} // namespace platform::ui
