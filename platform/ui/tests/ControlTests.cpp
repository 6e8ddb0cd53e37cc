/*
 * Tests layout and behaviour of the UI controls inside a window the fixture shows with an empty
 * view controller. Layout expectations use FixedView, whose intrinsic size is set at construction,
 * so each expected frame follows from sizes, spacing and margins. Table and picker tests use data
 * sources that count how often cells or row views are made, prepared or asked for, to check reuse.
 * Interface-file tests write JSON nibs into the bundle folder and load them by name, and input
 * tests feed taps and touches through the window.
 */
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/controls/StackView.h"
#include "platform/ui/controls/TableView.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/interface/Nib.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <fstream>

namespace platform::ui {
namespace {

using testing::UiTest;

// Gives layout a known size to work from, as arranged or constrained content.
class FixedView final : public View {
public:
    explicit FixedView(Size size)
        : size_(size)
    {
    }
    Size intrinsicContentSize() const override { return size_; }

private:
    Size size_;
};

// root is the shown controller's view, already in the window, so layoutIfNeeded lays it out for
// real.
class ControlTest : public UiTest {
protected:
    ControlTest()
    {
        show(std::make_shared<ViewController>());
        root = window->rootViewController()->view();
    }
    std::shared_ptr<View> root;
};

// One horizontal stack setup and the frames, relative to the stack, its two views should get.
struct StackCase {
    const char* name;
    StackAlignment alignment;
    StackDistribution distribution;
    bool marginsRelative;
    Rect first;
    Rect second;
};

TEST_F(ControlTest, StackViewsDistributeAndAlignTheirArrangedViews)
{
    // A 300 × 60 row holding a 28 × 28 box and a 100 × 20 label, 12 after the box.
    const StackCase cases[] = {
        { "fill", StackAlignment::fill, StackDistribution::fill, false, { 0, 0, 28, 60 }, { 40, 0, 260, 60 } },
        { "centre", StackAlignment::center, StackDistribution::fill, false, { 0, 16, 28, 28 }, { 40, 20, 260, 20 } },
        { "leading", StackAlignment::leading, StackDistribution::fill, false, { 0, 0, 28, 28 }, { 40, 0, 260, 20 } },
        { "trailing", StackAlignment::trailing, StackDistribution::fill, false, { 0, 32, 28, 28 },
            { 40, 40, 260, 20 } },
        { "fill equally", StackAlignment::fill, StackDistribution::fillEqually, false, { 0, 0, 144, 60 },
            { 156, 0, 144, 60 } },
        { "margins", StackAlignment::center, StackDistribution::fill, true, { 16, 16, 28, 28 }, { 56, 20, 228, 20 } },
    };
    // The box keeps 28 and the gap after it is 12, so the label starts at 40 and fills 300 − 40 =
    // 260; fill equally gives (300 − 12) / 2 = 144 each, the second at 156; centre puts the box at
    // (60 − 28) / 2 = 16 and the label at (60 − 20) / 2 = 20, trailing at 32 and 40.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = std::make_shared<FixedView>(Size { 28, 28 });
        // High hugging holds the box at its intrinsic width so the label takes the spare width
        // under fill.
        box->setContentHuggingPriority(999, LayoutAxis::horizontal);
        auto label = std::make_shared<FixedView>(Size { 100, 20 });
        auto stack = std::make_shared<StackView>(std::vector<std::shared_ptr<View>> { box, label });
        stack->setFrame({ 0, 100, 300, 60 });
        stack->setAlignment(c.alignment);
        stack->setDistribution(c.distribution);
        stack->setSpacing(8);
        // With two views this is the only gap, so the spacing of 8 never shows.
        stack->setCustomSpacing(12, *box);
        // Margins are set in every case but apply only when true: leading and trailing 16 leave
        // 268, the label at 16 + 28 + 12 = 56 with 268 − 40 = 228, and 12 top and bottom leave 36,
        // centring the box at 12 + 4 = 16 and the label at 12 + 8 = 20.
        stack->setLayoutMarginsRelativeArrangement(c.marginsRelative);
        stack->setDirectionalLayoutMargins({ 12, 16, 12, 16 });
        root->addSubview(stack);
        root->layoutIfNeeded();
        EXPECT_EQ(box->frame(), c.first);
        EXPECT_EQ(label->frame(), c.second);
        // Each case starts with a new stack in root.
        stack->removeFromSuperview();
    }
    EXPECT_TRUE(console.empty());
}

TEST_F(ControlTest, VerticalStackSizesItselfAndSkipsHiddenViews)
{
    auto top = std::make_shared<FixedView>(Size { 50, 20 });
    auto middle = std::make_shared<FixedView>(Size { 80, 30 });
    auto bottom = std::make_shared<FixedView>(Size { 60, 10 });
    auto stack = std::make_shared<StackView>(std::vector<std::shared_ptr<View>> { top, middle, bottom });
    stack->setAxis(LayoutAxis::vertical);
    stack->setAlignment(StackAlignment::leading);
    stack->setSpacing(4);
    // Constraints place the stack; its size comes from its arranged views, as no width or height
    // is constrained.
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(stack);
    LayoutConstraint::activate({ stack->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 10),
        stack->topAnchor().constraintEqualTo(root->topAnchor(), 100) });
    root->layoutIfNeeded();
    // Height 20 + 4 + 30 + 4 + 10 = 68, width the widest, 80; bottom starts at 20 + 4 + 30 + 4 =
    // 58.
    EXPECT_EQ(stack->frame(), (Rect { 10, 100, 80, 68 }));
    EXPECT_EQ(bottom->frame(), (Rect { 0, 58, 60, 10 }));

    // A hidden view leaves with its spacing: 20 + 4 + 10 = 34 high, 60 wide, bottom at 24.
    middle->setHidden(true);
    root->layoutIfNeeded();
    EXPECT_EQ(stack->frame(), (Rect { 10, 100, 60, 34 }));
    EXPECT_EQ(bottom->frame(), (Rect { 0, 24, 60, 10 }));
}

// Rows whose cells count how often they are made and prepared for reuse.
class CountingCell final : public TableViewCell {
public:
    // A count of 0 means the table has not handed this cell out again since making it.
    void prepareForReuse() override { ++prepared; }
    int prepared = 0;
};

// Serves one section whose count is rows, counting newly made cells and recording selections.
class RowSource final : public TableViewDataSource, public TableViewDelegate {
public:
    int rows = 40;
    int made = 0;
    std::vector<IndexPath> selected;
    int numberOfRows(TableView&, int) override { return rows; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) override
    {
        auto cell = table.dequeueReusableCell("Row", path);
        // The static_cast holds because every cell registered under Row is a CountingCell.
        auto* counting = static_cast<CountingCell*>(cell.get());
        // Never prepared and not in a superview means a fresh cell, so it counts as made.
        if (counting->prepared == 0 && !cell->superview())
            ++made;
        cell->setAccessibilityIdentifier("row" + std::to_string(path.row));
        return cell;
    }
    void didSelectRow(TableView&, IndexPath path) override { selected.push_back(path); }
};

TEST_F(ControlTest, TableReusesCellsThatScrollAwayAndSizesRowsFromTheirConstraints)
{
    auto table = std::make_shared<TableView>();
    table->setFrame({ 0, 0, 390, 400 });
    root->addSubview(table);
    auto source = std::make_shared<RowSource>();
    // Content is 26 high and pinned 12 from top and bottom, so each row sizes to 12 + 26 + 12 =
    // 50.
    table->registerCell(
        [] {
            auto cell = std::make_shared<CountingCell>();
            auto content = std::make_shared<FixedView>(Size { 100, 26 });
            content->setTranslatesAutoresizingMaskIntoConstraints(false);
            cell->contentView().addSubview(content);
            LayoutConstraint::activate({ content->topAnchor().constraintEqualTo(cell->contentView().topAnchor(), 12),
                content->bottomAnchor().constraintEqualTo(cell->contentView().bottomAnchor(), -12),
                content->leadingAnchor().constraintEqualTo(cell->contentView().leadingAnchor(), 16) });
            return cell;
        },
        "Row");
    table->setDataSource(source);
    table->setTableDelegate(source);
    table->reloadData();

    ASSERT_TRUE(table->cellForRow({ 0, 0 }));
    EXPECT_EQ(table->rectForRow({ 0, 0 }), (Rect { 0, 0, 390, 50 }));
    // Row 7 starts at 7 × 50 = 350.
    EXPECT_EQ(table->rectForRow({ 0, 7 }), (Rect { 0, 350, 390, 50 }));
    // A 400-high table shows 400 / 50 = 8 rows, each made once.
    EXPECT_EQ(table->visibleCells().size(), 8u);
    EXPECT_EQ(source->made, 8);

    // Offset 1000 brings rows from 1000 / 50 = 20 onward on screen, so row 0's cell is gone.
    table->setContentOffset({ 0, 1000 });
    table->layoutIfNeeded();
    EXPECT_FALSE(table->cellForRow({ 0, 0 }));
    auto cells = table->visibleCells();
    ASSERT_FALSE(cells.empty());
    auto path = table->indexPathForCell(*cells.front());
    ASSERT_TRUE(path);
    EXPECT_GT(path->row, 10);
    // New rows take the cells that scrolled away, so no more than 10 are made in all.
    EXPECT_LE(source->made, 10) << "cells that left the screen are handed out again";
    int prepared = 0;
    for (auto& cell : cells)
        prepared += static_cast<CountingCell&>(*cell).prepared;
    EXPECT_GT(prepared, 0);

    // Three rows at offset 0 give three cells and a content height of 3 × 50 = 150.
    source->rows = 3;
    table->setContentOffset({ 0, 0 });
    table->reloadData();
    EXPECT_EQ(table->visibleCells().size(), 3u);
    EXPECT_EQ(table->contentSize().height, 150);

    // y 75 lies in row 1's span, 50 to 100.
    EXPECT_TRUE(table->handleTap({ 100, 75 }));
    EXPECT_EQ(source->selected, (std::vector<IndexPath> { { 0, 1 } }));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath { 0, 1 }));
    EXPECT_TRUE(table->cellForRow({ 0, 1 })->isSelected());
}

// The cast relies on the Notice factory adding a Label as the first content subview.
class NoticeSource final : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::string> titles;
    int numberOfRows(TableView&, int) override { return static_cast<int>(titles.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) override
    {
        auto cell = table.dequeueReusableCell("Notice", path);
        static_cast<Label&>(*cell->contentView().subviews().front())
            .setText(titles[static_cast<std::size_t>(path.row)]);
        return cell;
    }
};

TEST_F(ControlTest, RowsFitWrappingLabelsAtTheRowsWidth)
{
    auto table = std::make_shared<TableView>();
    table->setFrame({ 0, 0, 390, 600 });
    root->addSubview(table);
    table->registerCell(
        [] {
            auto cell = std::make_shared<TableViewCell>();
            auto title = std::make_shared<Label>();
            title->setNumberOfLines(0);
            title->setTranslatesAutoresizingMaskIntoConstraints(false);
            cell->contentView().addSubview(title);
            View& content = cell->contentView();
            // With zero lines the label wraps; 16 in from each side of a 390-wide row leaves 358
            // wide.
            LayoutConstraint::activate({ title->topAnchor().constraintEqualTo(content.topAnchor(), 12),
                title->bottomAnchor().constraintEqualTo(content.bottomAnchor(), -12),
                title->leadingAnchor().constraintEqualTo(content.leadingAnchor(), 16),
                title->trailingAnchor().constraintEqualTo(content.trailingAnchor(), -16) });
            return cell;
        },
        "Notice");
    const std::string longTitle = "Parking garage B2 is closed for floor repairs from Monday until Friday";
    const std::string shortTitle = "Cafeteria menu";
    auto measure = std::make_shared<Label>();
    measure->setNumberOfLines(0);
    measure->setText(shortTitle);
    // A standalone label at the same width gives the heights the rows must match.
    double oneLine = measure->sizeThatFits({ 358, 0 }).height;
    measure->setText(longTitle);
    double twoLines = measure->sizeThatFits({ 358, 0 }).height;
    ASSERT_GT(twoLines, oneLine) << "the long title wraps in a 358 point wide label";

    auto source = std::make_shared<NoticeSource>();
    source->titles = { longTitle, shortTitle };
    table->setDataSource(source);
    table->setTableDelegate(source);
    // After the swap, reused cells get text of the other height and must size again.
    for (int round = 0; round < 2; ++round) {
        // The second round hands each reused cell the other row's title.
        SCOPED_TRACE(round);
        table->reloadData();
        for (int row = 0; row < 2; ++row) {
            const std::string& text = source->titles[static_cast<std::size_t>(row)];
            // The label's fitted height plus 12 above and below.
            double expected = 24 + (text == longTitle ? twoLines : oneLine);
            EXPECT_EQ(table->rectForRow({ 0, row }).height(), expected) << text;
            auto cell = table->cellForRow({ 0, row });
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->contentView().subviews().front()->frame(), (Rect { 16, 12, 358, expected - 24 }));
        }
        std::swap(source->titles[0], source->titles[1]);
    }
}

TEST_F(ControlTest, CellsAndHeadersComeFromInterfaceFilesByReuseIdentifier)
{
    // The nib's cell holds one label pinned 10 inside it, which ends up in the cell's contentView.
    std::ofstream(env.bundleFolder() / "Row.nib.json") << R"({"objects": [{"class": "TableViewCell", "id": "cell",
        "subviews": [{"class": "Label", "id": "title", "text": "fee"}]}],
        "constraints": [{"first": "title.top", "second": "cell.top", "constant": 10},
                        {"first": "title.bottom", "second": "cell.bottom", "constant": -10}]})";
    auto table = std::make_shared<TableView>();
    table->registerCellNib(Nib::named("Row"), "Row");
    auto cell = table->dequeueReusableCell("Row", { 0, 0 });
    ASSERT_TRUE(cell);
    ASSERT_EQ(cell->contentView().subviews().size(), 1u);
    EXPECT_EQ(cell->contentView().subviews()[0]->displayedText(), "fee");
    // An unregistered identifier gives null and logs a line.
    EXPECT_EQ(table->dequeueReusableCell("Unknown", { 0, 0 }), nullptr);
    EXPECT_TRUE(consoleContains("unable to dequeue a cell with identifier Unknown"));
    EXPECT_EQ(table->dequeueReusableHeaderFooterView("Header"), nullptr);
}

TEST_F(ControlTest, ImageViewsFromInterfaceFilesTakeTheirImagesSize)
{
    std::filesystem::create_directories(env.bundleFolder() / "Assets");
    // 6 × 4 points at scale 3, saved with the @3x suffix while the nib names it dot.
    ASSERT_TRUE(Image::filled(Color::black(), { 6, 4 }, 3).writePng(env.bundleFolder() / "Assets" / "dot@3x.png"));
    std::ofstream(env.bundleFolder() / "Dots.nib.json") << R"({"objects": [{"class": "View", "subviews": [
        {"class": "ImageView", "image": "dot"}, {"class": "ImageView", "image": "missing"}]}]})";
    auto objects = loadNibNamed("Dots", {}, "");
    ASSERT_EQ(objects.size(), 1u);
    auto& found = static_cast<ImageView&>(*objects[0]->subviews()[0]);
    auto& missing = static_cast<ImageView&>(*objects[0]->subviews()[1]);
    EXPECT_EQ(found.intrinsicContentSize(), (Size { 6, 4 }));
    EXPECT_EQ(missing.image(), nullptr);
    // A missing image leaves no image and no intrinsic width, and logs its name.
    EXPECT_EQ(missing.intrinsicContentSize().width, View::noIntrinsicMetric);
    EXPECT_TRUE(consoleContains("Could not load the image named \"missing\""));
}

TEST_F(ControlTest, InterfaceFilesSetContentModesAndAutoresizing)
{
    std::ofstream(env.bundleFolder() / "Face.nib.json") << R"({"objects": [{"class": "View", "frame": [0, 0, 100, 80],
        "autoresizingMask": ["flexibleWidth", "flexibleHeight"], "subviews": [
        {"class": "ImageView", "contentMode": "scaleAspectFill"}, {"class": "ImageView", "contentMode": "sideways"}]}]})";
    auto objects = loadNibNamed("Face", {}, "");
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->subviews()[0]->contentMode(), ContentMode::scaleAspectFill);
    // An unknown mode name falls back to scaleToFill.
    EXPECT_EQ(objects[0]->subviews()[1]->contentMode(), ContentMode::scaleToFill);
    auto holder = std::make_shared<View>(Rect { 0, 0, 100, 80 });
    holder->addSubview(objects[0]);
    // With flexible width and height, growing the holder by 200 × 120 grows the view by the same,
    // filling 300 × 200.
    holder->setFrame({ 0, 0, 300, 200 });
    holder->layoutIfNeeded();
    EXPECT_EQ(objects[0]->frame(), (Rect { 0, 0, 300, 200 }));
}

// A one-component source that counts row-view requests and new labels, reusing any Label passed
// back in reusing.
class CarPicker final : public PickerViewDataSource, public PickerViewDelegate {
public:
    std::vector<std::string> cars { "12가3456", "34나5678", "56다7890" };
    int madeLabels = 0;
    int asked = 0;
    std::vector<int> picked;
    int numberOfComponents(PickerView&) override { return 1; }
    int numberOfRows(PickerView&, int) override { return static_cast<int>(cars.size()); }
    std::shared_ptr<View> viewForRow(PickerView&, int row, int, std::shared_ptr<View> reusing) override
    {
        ++asked;
        // reusing may be null or another type; only a Label is reused.
        auto label = std::dynamic_pointer_cast<Label>(reusing);
        if (!label) {
            label = std::make_shared<Label>();
            ++madeLabels;
        }
        label->setText(cars[static_cast<std::size_t>(row)]);
        return label;
    }
    // Hears only selections the user makes.
    void didSelectRow(PickerView&, int row, int) override { picked.push_back(row); }
};

// A picker of `cars` across the lower part of `root`, not laid out yet.
std::shared_ptr<PickerView> addCarPicker(View& root, const std::shared_ptr<CarPicker>& cars)
{
    auto picker = std::make_shared<PickerView>();
    // 216 high, so the middle of its bounds, where the selected row shows, is at y 108.
    picker->setFrame({ 0, 500, 390, 216 });
    root.addSubview(picker);
    picker->setDataSource(cars);
    picker->setDelegate(cars);
    return picker;
}

TEST_F(ControlTest, PickerSelectsRowsAndReusesRowViews)
{
    auto cars = std::make_shared<CarPicker>();
    auto picker = addCarPicker(*root, cars);
    root->layoutIfNeeded();
    EXPECT_EQ(picker->selectedRow(0), 0);
    // A second layout with nothing changed must ask for no row views.
    const int asked = cars->asked;
    root->layoutIfNeeded();
    EXPECT_EQ(cars->asked, asked) << "rows in place ask for no further layout";
    picker->selectRow(2, 0, false);
    // Row 7 is past the three cars, so row 2 stays selected.
    picker->selectRow(7, 0, false);
    root->layoutIfNeeded();
    EXPECT_EQ(picker->selectedRow(0), 2);
    EXPECT_TRUE(cars->picked.empty()) << "selecting from code does not tell the delegate";
    EXPECT_EQ(picker->viewForRow(2, 0)->frame().midY(), 108);
    // One label per row, reused after that.
    EXPECT_EQ(cars->madeLabels, 3);

    picker->userSelectRow(1, 0);
    EXPECT_EQ(cars->picked, (std::vector<int> { 1 }));
    // Out of range, so no delegate call.
    picker->userSelectRow(5, 0);
    EXPECT_EQ(cars->picked.size(), 1u);
}

// A drag selects a row on every motion of the finger; only a new row makes rows again.
TEST_F(ControlTest, SelectingTheRowAlreadySelectedMakesNoRowsAgain)
{
    auto cars = std::make_shared<CarPicker>();
    auto picker = addCarPicker(*root, cars);
    root->layoutIfNeeded();
    int asked = cars->asked;
    // Row 0 is already selected, so nothing changes and no rows are asked for.
    picker->selectRow(0, 0, false);
    root->layoutIfNeeded();
    EXPECT_EQ(cars->asked, asked) << "the first row, selected before any selection";

    // moved is the finger's offset from where it came down, row the selection expected after it,
    // remakes whether row views are asked for.
    struct Motion {
        double moved;
        int row;
        bool remakes;
    };
    const Point wheel { 195, 608 };
    window->touchBegan(wheel);
    // Moving up turns the wheel forward: row 1 by −20 and row 2 by −70, and only those two steps
    // ask for rows.
    for (const auto& m : { Motion { -10, 0, false }, Motion { -20, 1, true }, Motion { -40, 1, false },
             Motion { -45, 1, false }, Motion { -70, 2, true } }) {
        SCOPED_TRACE(m.moved);
        asked = cars->asked;
        window->touchMoved({ wheel.x, wheel.y + m.moved });
        root->layoutIfNeeded();
        EXPECT_EQ(picker->selectedRow(0), m.row);
        EXPECT_EQ(cars->asked != asked, m.remakes);
    }
    // Lifting the finger tells the delegate once, with the final row.
    window->touchEnded({ wheel.x, wheel.y - 70 });
    EXPECT_EQ(cars->picked, (std::vector<int> { 2 }));

    // With fewer rows the wheel shows its last; selecting that one keeps it when the rows come back.
    cars->cars.pop_back();
    // Row 2 is gone, so the selection reads as the new last row, 1.
    EXPECT_EQ(picker->selectedRow(0), 1);
    picker->selectRow(1, 0, false);
    cars->cars.push_back("78라9012");
    EXPECT_EQ(picker->selectedRow(0), 1);
}

// A lost pointer grab cancels the touch under way: the user picked nothing,
// and content is never left between pages.
TEST_F(ControlTest, ACancelledDragPutsThePickerBackAndSettlesThePages)
{
    auto cars = std::make_shared<CarPicker>();
    auto picker = addCarPicker(*root, cars);
    picker->selectRow(1, 0, false);
    const Point wheel { 195, 608 };
    window->touchBegan(wheel);
    // One row height up turns the wheel from 1 to 2 while the finger is still down.
    window->touchMoved({ wheel.x, wheel.y - PickerView::rowHeight });
    EXPECT_EQ(picker->selectedRow(0), 2) << "the wheel turns with the finger";
    window->touchCancelled();
    window->layoutIfNeeded();
    EXPECT_EQ(picker->selectedRow(0), 1);
    EXPECT_EQ(picker->viewForRow(1, 0)->frame().midY(), 108) << "the row it started on shows in the middle";
    EXPECT_TRUE(cars->picked.empty());

    auto pages = std::make_shared<ScrollView>();
    pages->setFrame({ 0, 100, 390, 300 });
    pages->setContentSize({ 780, 300 });
    pages->setPagingEnabled(true);
    // Without inset adjustment, pages rest exactly at 0 and 390.
    pages->setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior::never);
    root->addSubview(pages);
    struct Case {
        double start;
        double moved;
        double resting;
    };
    // Under half a page settles back (−150 from 0 stays 0), over half moves on (−250 from 0 ends
    // at 390), and 100 back from 390 stays there.
    for (const auto& c : { Case { 0, -150, 0 }, Case { 0, -250, 390 }, Case { 390, 100, 390 } }) {
        SCOPED_TRACE(c.moved);
        pages->setContentOffset({ c.start, 0 });
        window->touchBegan({ 200, 250 });
        window->touchMoved({ 200 + c.moved, 250 });
        window->touchCancelled();
        EXPECT_EQ(pages->contentOffset(), (Point { c.resting, 0 }));
        // Lets any settling finish before the next case sets its offset.
        env.fastForwardBy(ScrollView::settleDuration);
    }
}

// Refuses to begin editing until allow is set, logging begin and end.
class RefusingDelegate final : public TextFieldDelegate {
public:
    bool allow = false;
    std::vector<std::string> events;
    bool textFieldShouldBeginEditing(TextField&) override { return allow; }
    void textFieldDidBeginEditing(TextField&) override { events.push_back("begin"); }
    void textFieldDidEndEditing(TextField&) override { events.push_back("end"); }
};

TEST_F(ControlTest, TextFieldShowsItsInputViewsWhileEditing)
{
    auto field = std::make_shared<TextField>();
    field->setFrame({ 20, 100, 300, 44 });
    root->addSubview(field);
    auto picker = std::make_shared<PickerView>();
    auto toolbar = std::make_shared<View>(Rect { 0, 0, 390, 44 });
    field->setInputView(picker);
    field->setInputAccessoryView(toolbar);
    auto delegate = std::make_shared<RefusingDelegate>();
    field->setDelegate(delegate);

    // A refused tap is still handled; the field just does not become first responder.
    EXPECT_TRUE(field->handleTap({ 10, 10 }));
    EXPECT_FALSE(field->isFirstResponder());
    delegate->allow = true;
    field->handleTap({ 10, 10 });
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(window->firstResponder(), field.get());
    EXPECT_EQ(picker->window(), window.get());
    // The input view takes the bottom 250 of the 844-high window, at y 594, with the accessory
    // just above it.
    EXPECT_EQ(picker->frame(), (Rect { 0, 844 - 250, 390, 250 }));
    EXPECT_EQ(toolbar->frame().maxY(), picker->frame().minY());

    field->insertText("가나");
    // Removes one whole character, not one byte of its multi-byte UTF-8 encoding.
    field->deleteBackward();
    EXPECT_EQ(field->text(), "가");
    // Ending editing takes the input view out of the window and tells the delegate end once.
    field->endEditing(true);
    EXPECT_EQ(picker->window(), nullptr);
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "begin", "end" }));
}

TEST_F(ControlTest, ButtonShowsPerStateValuesAndDropsTapsWhileDisabled)
{
    auto button = std::make_shared<Button>();
    button->setTitle("Pay");
    button->setTitleColor(Color::black());
    // The disabled state gets its own colour; states without one show the colour set with no
    // state.
    button->setTitleColor(Color::gray(), controlStateDisabled);
    int taps = 0;
    button->addTarget(ControlEvent::touchUpInside, [&](Control&) { ++taps; });
    EXPECT_TRUE(button->handleTap({ 1, 1 }));
    button->setEnabled(false);
    // Returns true while disabled, so the tap goes no further, but the target is not called.
    EXPECT_TRUE(button->handleTap({ 1, 1 })) << "a disabled button swallows the tap";
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(button->currentTitle(), "Pay");
    EXPECT_EQ(button->currentTitleColor(), Color::gray());
    button->setEnabled(true);
    button->setSelected(true);
    EXPECT_EQ(button->currentTitleColor(), Color::black());
}

TEST(ImageViewSize, FollowsItsImageInPoints)
{
    ImageView view;
    EXPECT_EQ(view.intrinsicContentSize(), (Size { View::noIntrinsicMetric, View::noIntrinsicMetric }));
    // 20 × 10 points at scale 3: the intrinsic size is in points.
    view.setImage(std::make_shared<const Image>(Image::filled(Color::black(), { 20, 10 }, 3)));
    EXPECT_EQ(view.intrinsicContentSize(), (Size { 20, 10 }));
}

} // namespace
} // namespace platform::ui
