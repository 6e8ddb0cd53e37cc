/*
 * Checks the fee table's widgets on a real screen: the fixture copies the interface files and
 * images into the bundle and registers the custom classes so nibs can build them, then each test
 * places a header, row, car field or check box, drives taps through UiDriver, and compares frames,
 * images, colours and callbacks.
 */
#include "TOLVEN/parking/CheckBoxControl.h"
#include "TOLVEN/parking/CostHeaderView.h"
#include "TOLVEN/parking/CostRowCell.h"
#include "TOLVEN/parking/ReadonlyPickerTextField.h"

#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/TableView.h"
#include "platform/ui/interface/ClassRegistry.h"
#include "platform/ui/interface/Nib.h"
#include "platform/ui/testing/UiDriver.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <filesystem>

namespace tolven {
namespace {

using namespace platform::ui;

// The fee table's widgets on a screen of their own, with the application's
// interface files and images in the main bundle.
class FeeTableWidgetsTest : public platform::ui::testing::UiTest {
protected:
    FeeTableWidgetsTest()
    {
        // Build-time folder of the application's resources; the nib files must be in the bundle
        // before Nib::named can find them.
        const std::filesystem::path resources(TOLVEN_RESOURCES_FOLDER);
        for (const char* file : { "CostHeaderView.nib.json", "CostRowCell.nib.json" })
            std::filesystem::copy_file(resources / file, env.bundleFolder() / file);
        std::filesystem::copy(resources / "Assets", env.bundleFolder() / "Assets");
        // The nibs name these classes, so they are registered before any nib is loaded.
        auto& registry = ClassRegistry::shared();
        CostHeaderView::registerClass(registry);
        CostRowCell::registerClass(registry);
        ReadonlyPickerTextField::registerClass(registry);
        CheckBoxControl::registerClass(registry);
        screen = std::make_shared<ViewController>();
        show(screen);
    }

    template<typename T> std::shared_ptr<T> fromNib(const char* name)
    {
        auto nib = Nib::named(name);
        // A missing nib, an empty one or a first object of another type all give null, which the
        // tests assert against.
        auto objects = nib ? nib->instantiate() : std::vector<std::shared_ptr<View>> {};
        return objects.empty() ? nullptr : std::dynamic_pointer_cast<T>(objects.front());
    }

    // `view` on the screen at `frame`, laid out.
    void place(const std::shared_ptr<View>& view, Rect frame)
    {
        view->setFrame(frame);
        screen->view()->addSubview(view);
        screen->view()->layoutIfNeeded();
    }

    // A missing outlet reads as a text that fails the comparison rather than dereferencing null.
    static std::string checkImage(const std::shared_ptr<ImageView>& view)
    {
        return view ? view->imageName() : "(no image view)";
    }

    std::shared_ptr<ViewController> screen;
    UiDriver driver;
};

TEST_F(FeeTableWidgetsTest, HeaderBoxTellsTheScreenOnlyWhenTapped)
{
    auto header = fromNib<CostHeaderView>(CostHeaderView::nibName);
    ASSERT_TRUE(header);
    place(header, { 0, 100, 390, 56 });
    std::vector<bool> told;
    header->onToggleSelectAll = [&](bool selected) { told.push_back(selected); };
    // A fresh header starts unchecked.
    EXPECT_EQ(checkImage(header->checkImageView), "checkbox");

    // Two taps check then uncheck, and each tells the screen the new state.
    ASSERT_TRUE(driver.tap(header->checkBoxView.lock().get()));
    EXPECT_EQ(checkImage(header->checkImageView), "checkbox-checked");
    ASSERT_TRUE(driver.tap(header->checkBoxView.lock().get()));
    EXPECT_EQ(told, (std::vector<bool> { true, false }));

    // Setting the state from code changes the image but never calls back; nullopt leaves the state
    // as it was, so `told` keeps its two entries.
    header->setAllSelected(true);
    EXPECT_EQ(checkImage(header->checkImageView), "checkbox-checked");
    header->setAllSelected(std::nullopt);
    EXPECT_TRUE(header->isAllSelected);
    EXPECT_EQ(told.size(), 2u);

    // A header handed out again forgets the screen that had it.
    header->prepareForReuse();
    EXPECT_FALSE(header->onToggleSelectAll);
    EXPECT_EQ(header->contentView().backgroundColor(), header->headerBG);
}

TEST_F(FeeTableWidgetsTest, HeaderHairlinesFollowTheTablesInsetsAtScreenScale)
{
    auto table = std::make_shared<TableView>();
    // A 16-point left separator inset and a gray separator: a header inside this table should copy
    // both.
    table->setSeparatorInset({ 0, 16, 0, 0 });
    table->setSeparatorColor(Color::systemGray4());
    place(table, { 0, 0, 390, 600 });
    auto inTable = fromNib<CostHeaderView>(CostHeaderView::nibName);
    auto alone = fromNib<CostHeaderView>(CostHeaderView::nibName);
    ASSERT_TRUE(inTable && alone);
    inTable->setFrame({ 0, 0, 390, 56 });
    table->addSubview(inTable);
    place(alone, { 0, 620, 390, 56 });
    screen->view()->layoutIfNeeded();

    const double hairline = 1.0 / 3;
    // With the inset, x is 16 and width 390 - 16 = 374; the bottom line sits at 56 - 1/3 so it
    // ends exactly at the header's bottom.
    EXPECT_EQ(inTable->topBorder->frame(), (Rect { 16, 0, 374, hairline }));
    EXPECT_EQ(inTable->bottomBorder->frame(), (Rect { 16, 56 - hairline, 374, hairline }));
    EXPECT_EQ(inTable->bottomBorder->frame().maxY(), 56);
    EXPECT_EQ(inTable->bottomBorder->backgroundColor(), Color::systemGray4());
    EXPECT_EQ(inTable->topBorder->backgroundColor(), inTable->brandBlue);
    // Outside a table the lines span the full 390 width and use the default separator colour.
    EXPECT_EQ(alone->topBorder->frame(), (Rect { 0, 0, 390, hairline }));
    EXPECT_EQ(alone->bottomBorder->backgroundColor(), Color::separator());
}

TEST_F(FeeTableWidgetsTest, HeaderWithOtherColumnsKeepsTheirSpacingButGetsItsMargins)
{
    auto header = std::make_shared<CostHeaderView>();
    auto root = std::make_shared<StackView>();
    auto columns = std::make_shared<StackView>();
    auto stacked = std::make_shared<StackView>();
    // A spacing of 2 set before setupHeader must survive it.
    stacked->setSpacing(2);
    columns->addArrangedSubview(stacked);
    columns->addArrangedSubview(std::make_shared<Label>());
    root->addArrangedSubview(columns);
    header->contentView().addSubview(root);
    header->rootStack = root;
    header->columnsStack = columns;
    header->setupHeader();
    EXPECT_EQ(stacked->spacing(), 2);
    EXPECT_EQ(root->directionalLayoutMargins(), (DirectionalEdgeInsets { 8, 16, 8, 16 }));

    auto fromFile = fromNib<CostHeaderView>(CostHeaderView::nibName);
    // From the nib every column stack has spacing 4.
    for (const auto& column : fromFile->columnsStack.lock()->arrangedSubviews())
        EXPECT_EQ(static_cast<StackView&>(*column).spacing(), 4);
}

TEST_F(FeeTableWidgetsTest, RowKeepsItsMarginsBoxAndEqualColumnsWhateverItsTexts)
{
    auto row = fromNib<CostRowCell>(CostRowCell::nibName);
    ASSERT_TRUE(row);
    // Long texts in every column, a ten-digit fee and a checked box, to show the layout does not
    // bend to its content.
    row->configure("P3-지하2층-동측", "2024.12", "31", "1,234,567,890", true);
    place(row, { 0, 100, 390, 68 });
    auto root = row->rootStack.lock();
    EXPECT_EQ(root->directionalLayoutMargins(), (DirectionalEdgeInsets { 20, 16, 20, 16 }));
    EXPECT_EQ(row->checkBoxView.lock()->frame().size, (Size { 28, 28 }));
    EXPECT_EQ(checkImage(row->checkImageView), "checkbox-checked");
    double width = row->areaLabel.lock()->frame().width();
    EXPECT_GT(width, 0);
    // Month, days and fee columns match the area column's width to within 0.01 point.
    for (const auto& label : { row->monLabel, row->daysLabel, row->feeLabel })
        EXPECT_NEAR(label.lock()->frame().width(), width, 0.01);
    EXPECT_EQ(row->feeLabel.lock()->textAlignment(), TextAlignment::right);

    // Without a callback a tap only flips the box.
    ASSERT_TRUE(driver.tap(row->checkBoxView.lock().get()));
    // The row started checked, so the first tap unchecks it.
    EXPECT_FALSE(row->isChecked);
    EXPECT_EQ(checkImage(row->checkImageView), "checkbox");
    int toggles = 0;
    // With a callback, a tap both flips the box and calls it once.
    row->onToggle = [&] { ++toggles; };
    ASSERT_TRUE(driver.tap(row->checkBoxView.lock().get()));
    EXPECT_TRUE(row->isChecked);
    EXPECT_EQ(toggles, 1);
}

TEST_F(FeeTableWidgetsTest, CarFieldTakesNoTypingButOpensItsPicker)
{
    auto field = std::make_shared<ReadonlyPickerTextField>();
    auto picker = std::make_shared<PickerView>();
    field->setInputView(picker);
    field->setText("12가3456");
    place(field, { 20, 100, 300, 44 });

    // 300 wide: 12 of left padding and 32 for the chevron strip leave 256 for text.
    EXPECT_EQ(field->textRect(field->bounds()), (Rect { 12, 0, 256, 44 }));
    EXPECT_EQ(field->placeholderRect(field->bounds()), field->textRect(field->bounds()));
    EXPECT_EQ(field->rightViewRect(field->bounds()), (Rect { 268, 0, 32, 44 }));
    EXPECT_EQ(field->rightView()->frame(), (Rect { 268, 0, 32, 44 }));
    EXPECT_EQ(field->layer().borderColor(), field->outlineColor);
    EXPECT_EQ(field->tintColor(), Color::clear());

    ASSERT_TRUE(driver.tap(field.get()));
    EXPECT_TRUE(field->isFirstResponder());
    // The picker is the input view, so becoming first responder puts it in the driver's window.
    EXPECT_EQ(picker->window(), driver.window());
    // The driver delivers the key, but insertText drops it; deleteBackward does nothing either, so
    // the text stays as set.
    EXPECT_TRUE(driver.typeText(*field, "9"));
    field->deleteBackward();
    for (const char* action : { "paste", "copy", "select", "selectAll" })
        EXPECT_FALSE(field->canPerformAction(action)) << action;
    EXPECT_EQ(field->text(), "12가3456");
    EXPECT_EQ(field->caretRect(), Rect {});
    EXPECT_TRUE(field->selectionRects().empty());

    field->setPlaceholder("차량을 선택하세요");
    // Assigning outlineColor alone repaints nothing; applyOutlineColor carries it to the
    // placeholder and chevron.
    field->outlineColor = Color::systemRed();
    field->applyOutlineColor();
    EXPECT_EQ(field->placeholderColor(), Color::systemRed().withAlphaComponent(0.45));
    EXPECT_EQ(field->rightView()->tintColor(), Color::systemRed());
}

TEST_F(FeeTableWidgetsTest, CheckBoxControlSendsOneEventPerTapAndNoneFromCode)
{
    auto box = std::make_shared<CheckBoxControl>();
    place(box, { 20, 100, 28, 28 });
    int events = 0;
    box->addTarget(ControlEvent::valueChanged, [&](Control&) { ++events; });

    // Setting the state from code sends no valueChanged event; only the tap below does.
    box->setIsOn(true);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(box->imageView->imageName(), "checkmark.square.fill");
    EXPECT_EQ(box->accessibilityValue(), "선택됨");
    ASSERT_TRUE(driver.tap(box.get()));
    EXPECT_EQ(events, 1);
    EXPECT_FALSE(box->isOn());
    EXPECT_EQ(box->imageView->imageName(), "square");
    EXPECT_EQ(box->accessibilityLabel(), "전체 선택");
    EXPECT_EQ(box->accessibilityValue(), "선택 안 됨");
    EXPECT_EQ(box->accessibilityTraits(), accessibilityTraitButton);
    EXPECT_EQ(box->frame().size, (Size { 28, 28 }));
}

} // namespace
} // namespace tolven
