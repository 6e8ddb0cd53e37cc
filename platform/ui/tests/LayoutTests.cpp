/*
 * Tests the constraint layout engine under a shown root view controller: scroll view content and
 * frame guides, the safe area and margins, priorities, hugging and compression resistance with
 * measured labels, fitting sizes, reports of conflicting required constraints, hostile numbers,
 * and whether a layout depends only on the current tree. Each test adds views to root, activates
 * constraints, calls layoutIfNeeded and compares frames. An empty console means no conflict was
 * reported. The expected numbers assume a 390 by 844 screen, with safe insets of 47 at the top and
 * 34 at the bottom.
 */
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <cmath>
#include <tuple>

namespace platform::ui {
namespace {

using testing::UiTest;

// A view with a fixed natural size, like an image or a one-line label.
class SizedView final : public View {
public:
    // Autoresizing translation is off, so only constraints place the view. Its fixed intrinsic
    // size then takes part through hugging and compression resistance.
    explicit SizedView(Size size)
        : size_(size)
    {
        setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    // View::noIntrinsicMetric may be passed in for a dimension that has no natural size.
    Size intrinsicContentSize() const override { return size_; }

private:
    Size size_;
};

// A plain view that only constraints place. A dimension that none of them decides comes out as 0
// (see the last test).
std::shared_ptr<View> constrainedView()
{
    auto view = std::make_shared<View>();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}

class LayoutTest : public UiTest {
protected:
    // Each test shows a fresh controller, so root is a full-screen view with no subviews and
    // nothing carries over between tests.
    LayoutTest()
    {
        show(std::make_shared<ViewController>());
        root = window->rootViewController()->view();
    }
    std::shared_ptr<View> root;
};

TEST_F(LayoutTest, PagesSideBySideInAScrollViewsContentGuide)
{
    auto scroll = std::make_shared<ScrollView>();
    scroll->setFrame({ 20, 100, 350, 500 });
    root->addSubview(scroll);
    auto front = constrainedView();
    auto back = constrainedView();
    scroll->addSubview(front);
    scroll->addSubview(back);
    auto& content = scroll->contentLayoutGuide();
    // A lambda, so that each call builds new constraint objects after the earlier ones are
    // deactivated. Both pages take the scroll view's size and sit side by side. Pinning back's
    // trailing edge to the content guide makes the content as wide as both pages.
    auto pages = [&] {
        return ConstraintList {
            front->leadingAnchor().constraintEqualTo(content.leadingAnchor()),
            front->topAnchor().constraintEqualTo(content.topAnchor()),
            front->bottomAnchor().constraintEqualTo(content.bottomAnchor()),
            front->widthAnchor().constraintEqualTo(scroll->widthAnchor()),
            front->heightAnchor().constraintEqualTo(scroll->heightAnchor()),
            back->leadingAnchor().constraintEqualTo(front->trailingAnchor()),
            back->topAnchor().constraintEqualTo(content.topAnchor()),
            back->bottomAnchor().constraintEqualTo(content.bottomAnchor()),
            back->widthAnchor().constraintEqualTo(scroll->widthAnchor()),
            back->heightAnchor().constraintEqualTo(scroll->heightAnchor()),
            back->trailingAnchor().constraintEqualTo(content.trailingAnchor()),
        };
    };
    auto constraints = pages();
    LayoutConstraint::activate(constraints);
    root->layoutIfNeeded();
    // Pages take the scroll frame's 350 by 500, so the content is 2 × 350 = 700 wide.
    EXPECT_EQ(front->frame(), (Rect { 0, 0, 350, 500 }));
    EXPECT_EQ(back->frame(), (Rect { 350, 0, 350, 500 }));
    EXPECT_EQ(scroll->contentSize(), (Size { 700, 500 }));

    // Scrolling moves the pages on screen but not within the content.
    scroll->setContentOffset({ 350, 0 });
    root->layoutIfNeeded();
    EXPECT_EQ(back->frame(), (Rect { 350, 0, 350, 500 }));
    // back's frame stays at 350 in content space, but on screen it moves: 20 + 350 - 350 offset =
    // 20 across in root.
    EXPECT_EQ(back->convertPointTo({ 0, 0 }, root.get()), (Point { 20, 100 }));

    // New bounds, new constraints: the pages follow.
    LayoutConstraint::deactivate(constraints);
    scroll->setFrame({ 0, 0, 300, 400 });
    LayoutConstraint::activate(pages());
    root->layoutIfNeeded();
    EXPECT_EQ(back->frame(), (Rect { 300, 0, 300, 400 }));
    EXPECT_EQ(scroll->contentSize(), (Size { 600, 400 }));
    EXPECT_TRUE(console.empty());
}

TEST_F(LayoutTest, ViewPinnedToTheSafeAreaAndMargins)
{
    auto pinned = constrainedView();
    auto inset = constrainedView();
    root->addSubview(pinned);
    root->addSubview(inset);
    auto& safe = root->safeAreaLayoutGuide();
    auto& margins = root->layoutMarginsGuide();
    // pinned spans the safe area vertically and the full width. inset spans the margins, is
    // centred vertically, and is half as tall as pinned.
    LayoutConstraint::activate({
        pinned->topAnchor().constraintEqualTo(safe.topAnchor()),
        pinned->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        pinned->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        pinned->bottomAnchor().constraintEqualTo(safe.bottomAnchor()),
        inset->leadingAnchor().constraintEqualTo(margins.leadingAnchor()),
        inset->trailingAnchor().constraintEqualTo(margins.trailingAnchor()),
        inset->centerYAnchor().constraintEqualTo(root->centerYAnchor()),
        inset->heightAnchor().constraintEqualTo(pinned->heightAnchor(), 0.5, 0),
    });
    root->layoutIfNeeded();
    // The height is 844 - 47 - 34 = 763. The margins are 8 per side, giving x 8 and width 374. The
    // height is 763 × 0.5 = 381.5, centred on 422, so y = 422 - 190.75.
    EXPECT_EQ(pinned->frame(), (Rect { 0, 47, 390, 763 }));
    EXPECT_EQ(inset->frame(), (Rect { 8, 422 - 190.75, 374, 381.5 }));

    // The extra 4 at the top and 12 at the bottom add to the safe insets: y 47 + 4 = 51, height
    // 763 - 16 = 747.
    window->rootViewController()->setAdditionalSafeAreaInsets({ 4, 0, 12, 0 });
    root->layoutIfNeeded();
    EXPECT_EQ(pinned->frame(), (Rect { 0, 51, 390, 747 }));
}

TEST_F(LayoutTest, AScrollViewThatAdjustsItsInsetForTheSafeAreaGivesItsContentNone)
{
    // A scroll view over the whole screen, with a view in it under the home indicator.
    auto scroll = std::make_shared<ScrollView>();
    scroll->setFrame({ 0, 0, 390, 844 });
    // The row sits from y 800 to 844, which is inside the 34-point bottom inset.
    auto row = std::make_shared<View>(Rect { 0, 800, 390, 44 });
    scroll->addSubview(row);
    root->addSubview(scroll);
    root->layoutIfNeeded();
    EXPECT_EQ(scroll->safeAreaInsets(), (EdgeInsets { 47, 0, 34, 0 }));
    // A scroll view that adjusts its content inset passes no safe area to its content. The row
    // keeps the 8-point margins, so its margins frame is 390 - 16 by 44 - 16.
    EXPECT_EQ(row->safeAreaInsets(), (EdgeInsets {}));
    EXPECT_EQ(row->layoutMarginsFrame(), (Rect { 8, 8, 374, 28 }));

    // With the adjustment turned off, the row's overlap with the bottom inset comes through as 34.
    // It is read here without another layout pass.
    scroll->setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior::never);
    EXPECT_EQ(row->safeAreaInsets(), (EdgeInsets { 0, 0, 34, 0 }));
}

TEST_F(LayoutTest, TheLowerPriorityGivesWayAndRequiredConflictsAreReportedOnce)
{
    auto box = constrainedView();
    root->addSubview(box);
    // A 999 wish for 300 gives way to the required 100.
    auto preferred = box->widthAnchor().constraintEqualToConstant(300);
    preferred->setPriority(999);
    LayoutConstraint::activate({ box->widthAnchor().constraintEqualToConstant(100), preferred,
        box->heightAnchor().constraintEqualToConstant(50) });
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame().size, (Size { 100, 50 }));
    EXPECT_TRUE(console.empty());

    // A second required height that disagrees with 50: the earlier one holds and one message is
    // printed.
    auto clash = box->heightAnchor().constraintEqualToConstant(80);
    clash->setActive(true);
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame().height(), 50);
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find("Unable to simultaneously satisfy constraints"), std::string::npos);
    // Changing the constant of the same clashing constraint does not print the message again.
    clash->setConstant(90);
    root->layoutIfNeeded();
    EXPECT_EQ(console.size(), 1u);

    // A required minimum beats a weaker equality.
    auto atLeast = box->widthAnchor().constraintGreaterThanOrEqualToConstant(150);
    atLeast->setActive(true);
    root->layoutIfNeeded();
    // Both are required, so the equality to 100, which was activated earlier, holds. The message
    // count is not checked here.
    EXPECT_EQ(box->frame().width(), 100) << "two required constraints clash; the earlier one holds";
}

TEST_F(LayoutTest, TheTitleWithLowerCompressionResistanceShrinksFirst)
{
    auto row = constrainedView();
    root->addSubview(row);
    // The title's natural width of 400 cannot fit. It runs from 16 + 24 + 8 = 48 to 390 - 16 =
    // 374, so it is squeezed to 326, because its resistance of 250 loses to the required edges.
    auto icon = std::make_shared<SizedView>(Size { 24, 24 });
    auto title = std::make_shared<SizedView>(Size { 400, 20 });
    row->addSubview(icon);
    row->addSubview(title);
    icon->setContentCompressionResistancePriority(1000, LayoutAxis::horizontal);
    icon->setContentHuggingPriority(1000, LayoutAxis::horizontal);
    title->setContentCompressionResistancePriority(250, LayoutAxis::horizontal);
    title->setContentHuggingPriority(250, LayoutAxis::horizontal);
    LayoutConstraint::activate({
        row->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        row->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        row->topAnchor().constraintEqualTo(root->topAnchor(), 100),
        icon->leadingAnchor().constraintEqualTo(row->leadingAnchor(), 16),
        icon->centerYAnchor().constraintEqualTo(row->centerYAnchor()),
        title->leadingAnchor().constraintEqualTo(icon->trailingAnchor(), 8),
        title->trailingAnchor().constraintEqualTo(row->trailingAnchor(), -16),
        title->topAnchor().constraintEqualTo(row->topAnchor()),
        title->bottomAnchor().constraintEqualTo(row->bottomAnchor()),
    });
    root->layoutIfNeeded();
    EXPECT_EQ(icon->frame(), (Rect { 16, -2, 24, 24 }));
    // The row takes the title's height of 20, and the 24-tall icon centred in it sits at (20 - 24)
    // / 2 = -2.
    EXPECT_EQ(title->frame(), (Rect { 48, 0, 326, 20 }));
    EXPECT_EQ(row->frame().height(), 20);
    EXPECT_TRUE(console.empty());
}

TEST_F(LayoutTest, FittingSizeFollowsTheContent)
{
    auto cell = std::make_shared<View>(Rect { 0, 0, 390, 44 });
    auto content = std::make_shared<SizedView>(Size { 100, 30 });
    cell->addSubview(content);
    LayoutConstraint::activate({
        content->leadingAnchor().constraintEqualTo(cell->leadingAnchor(), 16),
        content->trailingAnchor().constraintEqualTo(cell->trailingAnchor(), -16),
        content->topAnchor().constraintEqualTo(cell->topAnchor(), 12),
        content->bottomAnchor().constraintEqualTo(cell->bottomAnchor(), -12),
    });
    // The width is held at 390 and the height is free, so the content height fixes it: 12 + 30 +
    // 12 = 54.
    Size fitted = cell->systemLayoutSizeFitting({ 390, 0 }, layoutPriorityRequired, layoutPriorityFittingSizeLevel);
    EXPECT_EQ(fitted, (Size { 390, 54 }));
    EXPECT_EQ(cell->frame(), (Rect { 0, 0, 390, 44 })) << "measuring does not move anything";
}

using Bound = std::tuple<LayoutRelation, double, LayoutPriority>;

// One table row: a name, the width bounds to apply as relation, constant and priority, and the
// width expected to come out.
struct LadderCase {
    const char* name;
    std::vector<Bound> widths;
    double expected;
};

TEST_F(LayoutTest, EachPriorityGivesWayOnlyToHigherOnes)
{
    constexpr auto eq = LayoutRelation::equal, le = LayoutRelation::lessThanOrEqual,
                   ge = LayoutRelation::greaterThanOrEqual;
    // Each bound is a width constraint with no second item. A bound gives way only to one of
    // higher priority.
    const LadderCase cases[] = {
        { "a 750 wish alone", { { eq, 300, 750 } }, 300 },
        { "a 999 maximum caps the wish", { { eq, 300, 750 }, { le, 200, 999 } }, 200 },
        { "a required maximum caps the wish", { { eq, 300, 750 }, { le, 200, 1000 } }, 200 },
        { "a weaker maximum gives way to the wish", { { eq, 300, 750 }, { le, 200, 500 } }, 300 },
        { "a required minimum beats the 999 maximum", { { eq, 300, 750 }, { le, 200, 999 }, { ge, 250, 1000 } }, 250 },
        { "a wish between the bounds holds", { { eq, 150, 750 }, { le, 200, 999 }, { ge, 100, 1000 } }, 150 },
        { "a wish below the required minimum", { { eq, 50, 750 }, { ge, 100, 1000 } }, 100 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = constrainedView();
        root->addSubview(box);
        LayoutConstraint::activate({ box->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
            box->topAnchor().constraintEqualTo(root->topAnchor()), box->heightAnchor().constraintEqualToConstant(40) });
        for (const auto& [relation, constant, priority] : c.widths) {
            // With no second item and a multiplier of 0, the width is compared with the constant
            // alone.
            auto width = std::make_shared<LayoutConstraint>(box->widthAnchor(), relation, std::nullopt, 0, constant);
            width->setPriority(priority);
            width->setActive(true);
        }
        root->layoutIfNeeded();
        EXPECT_EQ(box->frame().width(), c.expected);
        // The box is removed, so the next case measures a new box on its own.
        box->removeFromSuperview();
    }
    // No case sets two required bounds against each other, so nothing is reported.
    EXPECT_TRUE(console.empty());
}

// A Korean-text label that constraints place, so that its measured text size drives hugging and
// compression.
std::shared_ptr<Label> hangulLabel(const std::string& text)
{
    auto label = std::make_shared<Label>();
    label->setText(text);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    return label;
}

// One row case. titleKeepsItsWidth says which label is expected to end at its measured width while
// the other absorbs the slack.
struct HuggingCase {
    const char* name;
    double rowWidth;
    LayoutPriority titleHugging, valueHugging, titleCompression, valueCompression;
    bool titleKeepsItsWidth;
};

TEST_F(LayoutTest, MeasuredHangulLabelsHugAndResistByTheirPriorities)
{
    // A title and a value side by side, 8 apart, filling a row.
    const HuggingCase cases[] = {
        { "wide: the title hugs less and stretches", 390, 250, 251, 750, 750, false },
        { "wide: the value hugs less and stretches", 390, 251, 250, 750, 750, true },
        { "narrow: the title resists less and shrinks", 100, 251, 251, 749, 750, false },
        { "narrow: the value resists less and shrinks", 100, 251, 251, 750, 749, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto row = constrainedView();
        auto title = hangulLabel("주차 요금");
        auto value = hangulLabel("30,000원");
        root->addSubview(row);
        row->addSubview(title);
        row->addSubview(value);
        title->setContentHuggingPriority(c.titleHugging, LayoutAxis::horizontal);
        value->setContentHuggingPriority(c.valueHugging, LayoutAxis::horizontal);
        title->setContentCompressionResistancePriority(c.titleCompression, LayoutAxis::horizontal);
        value->setContentCompressionResistancePriority(c.valueCompression, LayoutAxis::horizontal);
        LayoutConstraint::activate({
            row->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
            row->topAnchor().constraintEqualTo(root->topAnchor(), 100),
            row->widthAnchor().constraintEqualToConstant(c.rowWidth),
            title->leadingAnchor().constraintEqualTo(row->leadingAnchor()),
            title->topAnchor().constraintEqualTo(row->topAnchor()),
            value->leadingAnchor().constraintEqualTo(title->trailingAnchor(), 8),
            value->trailingAnchor().constraintEqualTo(row->trailingAnchor()),
            value->topAnchor().constraintEqualTo(row->topAnchor()),
        });
        root->layoutIfNeeded();
        Size titleSize = title->intrinsicContentSize();
        Size valueSize = value->intrinsicContentSize();
        // Guards that both labels measured to a real width, so that the comparisons below mean
        // something.
        ASSERT_GT(titleSize.width, 40);
        ASSERT_GT(valueSize.width, 40);
        const Label& kept = c.titleKeepsItsWidth ? *title : *value;
        const Label& other = c.titleKeepsItsWidth ? *value : *title;
        EXPECT_EQ(kept.frame().width(), kept.intrinsicContentSize().width);
        // The label that is not kept gets what is left: rowWidth - 8 - kept width.
        EXPECT_EQ(other.frame().width(), c.rowWidth - 8 - kept.frame().width());
        EXPECT_EQ(title->frame().height(), titleSize.height);
        // The value's trailing edge is pinned to the row's, so it always ends at the row width.
        EXPECT_EQ(value->frame().maxX(), c.rowWidth);
        row->removeFromSuperview();
    }

    // A wrapping label measures again at the width it was given.
    auto notice = hangulLabel("주차장 이용 시간은 오전 여섯 시부터 밤 열두 시까지이며 정기권은 매월 갱신됩니다");
    // With no line limit the label wraps. Pinned 20 in from both sides of the 390-wide root, it is
    // given a width of 350.
    notice->setNumberOfLines(0);
    root->addSubview(notice);
    LayoutConstraint::activate({ notice->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 20),
        notice->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -20),
        notice->topAnchor().constraintEqualTo(root->topAnchor(), 100) });
    root->layoutIfNeeded();
    // The height sizeThatFits returns for a zero proposal, taken here as the height of one line.
    double lineHeight = notice->sizeThatFits({ 0, 0 }).height;
    EXPECT_EQ(notice->frame().width(), 350);
    // The frame height must match measuring again at the width the label was given.
    EXPECT_EQ(notice->frame().height(), notice->sizeThatFits({ 350, 0 }).height);
    EXPECT_GT(notice->frame().height(), lineHeight);
    EXPECT_TRUE(console.empty());
}

struct ColumnCase {
    const char* name;
    int rows;
};

TEST_F(LayoutTest, AScrollViewsContentIsAsTallAsItsColumnWhateverTheFrame)
{
    // Ten 90-point rows (900) overflow the 500-point frame; two rows (180) leave it partly empty.
    const ColumnCase cases[] = { { "taller than the frame", 10 }, { "shorter than the frame", 2 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scroll = std::make_shared<ScrollView>();
        scroll->setFrame({ 0, 100, 390, 500 });
        root->addSubview(scroll);
        auto& content = scroll->contentLayoutGuide();
        // Tying the content width to the frame guide makes every row 390 wide, so the content
        // scrolls only vertically.
        ConstraintList constraints { content.widthAnchor().constraintEqualTo(
            scroll->frameLayoutGuide().widthAnchor()) };
        std::shared_ptr<View> above;
        for (int i = 0; i < c.rows; ++i) {
            // The row has no natural width and a natural height of 90, so the rows stack 90 apart.
            auto row = std::make_shared<SizedView>(Size { View::noIntrinsicMetric, 90 });
            scroll->addSubview(row);
            constraints.push_back(row->leadingAnchor().constraintEqualTo(content.leadingAnchor()));
            constraints.push_back(row->trailingAnchor().constraintEqualTo(content.trailingAnchor()));
            constraints.push_back(
                row->topAnchor().constraintEqualTo(above ? above->bottomAnchor() : content.topAnchor()));
            above = row;
        }
        // The last row's bottom closes the column, so the content height is 90 × rows, even when
        // that is less than the frame.
        constraints.push_back(above->bottomAnchor().constraintEqualTo(content.bottomAnchor()));
        LayoutConstraint::activate(constraints);
        root->layoutIfNeeded();
        EXPECT_EQ(scroll->contentSize(), (Size { 390, 90.0 * c.rows }));
        // For 10 rows the last one sits at y 810.
        EXPECT_EQ(above->frame(), (Rect { 0, 90.0 * (c.rows - 1), 390, 90 }));

        // The offset moves what is shown, not the frames inside the content.
        scroll->setContentOffset({ 0, 60 });
        root->layoutIfNeeded();
        EXPECT_EQ(above->frame(), (Rect { 0, 90.0 * (c.rows - 1), 390, 90 }))
            << "scrolling moves the content as a whole";
        EXPECT_EQ(scroll->contentSize(), (Size { 390, 90.0 * c.rows }));
        scroll->removeFromSuperview();
    }
    EXPECT_TRUE(console.empty());
}

TEST_F(LayoutTest, ARequiredMinimumLeavesRoomForTheContentInTheFirstPass)
{
    // A badge at least 44 wide around a 100-point label with 8 on each side.
    auto badge = constrainedView();
    // The text needs 8 + 100 + 8 = 116 across and 4 + 20 + 4 = 28 down. The first pass must
    // already give it that room instead of stopping at the 44 minimum.
    auto text = std::make_shared<SizedView>(Size { 100, 20 });
    root->addSubview(badge);
    badge->addSubview(text);
    LayoutConstraint::activate({
        badge->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 20),
        badge->topAnchor().constraintEqualTo(root->topAnchor(), 100),
        badge->widthAnchor().constraintGreaterThanOrEqualToConstant(44),
        text->leadingAnchor().constraintEqualTo(badge->leadingAnchor(), 8),
        text->trailingAnchor().constraintEqualTo(badge->trailingAnchor(), -8),
        text->topAnchor().constraintEqualTo(badge->topAnchor(), 4),
        text->bottomAnchor().constraintEqualTo(badge->bottomAnchor(), -4),
    });
    root->layoutIfNeeded();
    EXPECT_EQ(badge->frame(), (Rect { 20, 100, 116, 28 }));
    EXPECT_EQ(text->frame(), (Rect { 8, 4, 100, 20 }));
    EXPECT_TRUE(console.empty());
}

TEST_F(LayoutTest, RequiredInequalitiesThatCanAllHoldAreNoConflict)
{
    auto a = constrainedView();
    auto b = constrainedView();
    root->addSubview(a);
    root->addSubview(b);
    // a ≥ 20, b ≥ 15 and a ≥ 2b all hold together. b at its minimum of 15 pushes a to 30, above
    // its own 20.
    LayoutConstraint::activate({
        a->widthAnchor().constraintGreaterThanOrEqualToConstant(20),
        b->widthAnchor().constraintGreaterThanOrEqualToConstant(15),
        std::make_shared<LayoutConstraint>(
            a->widthAnchor(), LayoutRelation::greaterThanOrEqual, b->widthAnchor(), 2, 0),
    });
    root->layoutIfNeeded();
    EXPECT_EQ(a->frame().width(), 30);
    EXPECT_EQ(b->frame().width(), 15);
    EXPECT_TRUE(console.empty());
}

TEST_F(LayoutTest, ARequiredCycleBreaksOneConstraintOnceAndHealsWhenTheOtherGoes)
{
    auto a = constrainedView();
    auto b = constrainedView();
    root->addSubview(a);
    root->addSubview(b);
    // a = b + 10 and b = 50 give a = 60. The later a = 20 is the constraint that breaks.
    auto held = a->widthAnchor().constraintEqualTo(b->widthAnchor(), 1, 10);
    LayoutConstraint::activate({ held, b->widthAnchor().constraintEqualToConstant(50) });
    auto broken = a->widthAnchor().constraintEqualToConstant(20);
    broken->setIdentifier("broken");
    broken->setActive(true);
    root->layoutIfNeeded();
    EXPECT_EQ(a->frame().width(), 60);
    ASSERT_EQ(console.size(), 1u);
    // The message names exactly the constraint activated last, as described by its own
    // description.
    EXPECT_EQ(console[0],
        "Unable to simultaneously satisfy constraints. Will attempt to recover by breaking " + broken->description());

    a->setNeedsLayout();
    // An unrelated required constraint forces a new pass, and the unchanged conflict is not
    // reported again.
    b->widthAnchor().constraintLessThanOrEqualToConstant(500)->setActive(true);
    root->layoutIfNeeded();
    EXPECT_EQ(console.size(), 1u) << "the same conflict is reported once";

    // Once held is gone, a = 20 no longer clashes and holds.
    held->setActive(false);
    root->layoutIfNeeded();
    EXPECT_EQ(a->frame().width(), 20) << "with the other gone, the broken constraint holds";
    EXPECT_EQ(console.size(), 1u);
}

TEST_F(LayoutTest, AFrameTooSmallForWhatIsPinnedInsideBreaksOneConstraintUntilItGrowsAgain)
{
    // A 120-wide box at least 10 from either edge, wishing to sit at 200.
    auto container = std::make_shared<View>(Rect { 0, 100, 200, 60 });
    auto box = constrainedView();
    root->addSubview(container);
    container->addSubview(box);
    auto wish = box->leadingAnchor().constraintEqualTo(container->leadingAnchor(), 200);
    wish->setPriority(750);
    auto trailing = box->trailingAnchor().constraintLessThanOrEqualTo(container->trailingAnchor(), -10);
    LayoutConstraint::activate({ box->leadingAnchor().constraintGreaterThanOrEqualTo(container->leadingAnchor(), 10),
        wish, box->topAnchor().constraintEqualTo(container->topAnchor()),
        box->widthAnchor().constraintEqualToConstant(120), box->heightAnchor().constraintEqualToConstant(20),
        trailing });
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame(), (Rect { 70, 0, 120, 20 }));

    // At 100 wide, leading ≥ 10 with a 120-wide box cannot stay inside 90, so one required
    // constraint must break.
    container->setFrame({ 0, 100, 100, 60 });
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame(), (Rect { 200, 0, 120, 20 })) << "without the trailing limit, the wish holds";
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find(trailing->description()), std::string::npos) << "the one activated last breaks";

    // At 300 wide the furthest is 300 - 10 - 120 = 170. The trailing limit holds again, with no
    // new message.
    container->setFrame({ 0, 100, 300, 60 });
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame(), (Rect { 170, 0, 120, 20 })) << "with room again, the trailing limit holds";
    EXPECT_EQ(console.size(), 1u);
}

// One hostile value set for a width constraint tied to the container's width, together with the
// container's own width.
struct HostileCase {
    const char* name;
    double constant;
    double multiplier;
    LayoutPriority priority;
    double containerWidth;
};

TEST_F(LayoutTest, ValuesFromADamagedFileNeitherCrashNorStall)
{
    const double huge = 1e300, nan = std::nan("");
    // Huge, infinite and not-a-number constants, multipliers, priorities and frame sizes, each in
    // a case of its own.
    const HostileCase cases[] = {
        { "huge constant", huge, 1, 1000, 200 },
        { "infinite constant", INFINITY, 1, 1000, 200 },
        { "huge multiplier", 0, huge, 1000, 200 },
        { "multiplier not a number", 0, nan, 750, 200 },
        { "priority not a number", 10, 1, static_cast<LayoutPriority>(nan), 200 },
        { "negative priority", 10, 1, -5, 200 },
        { "huge frame", 10, 1, 1000, huge },
        { "frame not a number", 10, 1, 1000, nan },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto container = std::make_shared<View>(Rect { 0, 100, c.containerWidth, 60 });
        auto box = constrainedView();
        root->addSubview(container);
        container->addSubview(box);
        auto width = std::make_shared<LayoutConstraint>(
            box->widthAnchor(), LayoutRelation::equal, container->widthAnchor(), c.multiplier, c.constant);
        width->setPriority(c.priority);
        LayoutConstraint::activate({ width, box->leadingAnchor().constraintEqualTo(container->leadingAnchor()),
            box->topAnchor().constraintEqualTo(container->topAnchor()) });
        root->layoutIfNeeded();
        Rect frame = box->frame();
        // Only a finite width and x are required. No particular value is expected from such input.
        EXPECT_TRUE(std::isfinite(frame.width()) && std::isfinite(frame.minX()));
        // Removing the container keeps the hostile values out of the next case.
        container->removeFromSuperview();
    }
}

// Two labels in a row under a header, a box whose width one constraint sets,
// and a scroll view; built the same way for every tree.
struct Scene {
    // The container keeps autoresizing translation and is placed by its frame. Its subviews are
    // placed by the constraints below.
    std::shared_ptr<View> container = std::make_shared<View>(Rect { 0, 0, 390, 600 });
    std::shared_ptr<Label> title = hangulLabel("주차 요금");
    std::shared_ptr<Label> value = hangulLabel("30,000원");
    std::shared_ptr<View> box = constrainedView();
    std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>();
    std::shared_ptr<View> page = constrainedView();
    // Kept, so that a test can change the title–value gap after activation.
    std::shared_ptr<LayoutConstraint> gap;
    // Kept, so that a test can turn off the only constraint that decides the box's width.
    std::shared_ptr<LayoutConstraint> boxWidth;

    Scene()
    {
        container->setAutoresizingMask(View::flexibleWidth);
        // The scroll view is made in place rather than by constrainedView, so translation is
        // turned off here so that its four edge constraints place it.
        scroll->setTranslatesAutoresizingMaskIntoConstraints(false);
        for (const auto& view : { std::static_pointer_cast<View>(title), std::static_pointer_cast<View>(value), box,
                 std::static_pointer_cast<View>(scroll) })
            container->addSubview(view);
        // The page is twice the frame's width and is pinned on all four sides to the content
        // guide. This gives a content size of two frame widths by 120.
        scroll->addSubview(page);
        gap = value->leadingAnchor().constraintGreaterThanOrEqualTo(title->trailingAnchor(), 8);
        boxWidth = box->widthAnchor().constraintEqualTo(container->widthAnchor(), 0.5, 0);
        // A low-priority wish to widen the title, which the constraints around it can override.
        auto wish = title->widthAnchor().constraintEqualToConstant(500);
        wish->setPriority(200);
        LayoutConstraint::activate({
            title->leadingAnchor().constraintEqualTo(container->layoutMarginsGuide().leadingAnchor()),
            title->topAnchor().constraintEqualTo(container->topAnchor(), 20),
            gap,
            wish,
            value->trailingAnchor().constraintEqualTo(container->layoutMarginsGuide().trailingAnchor()),
            value->topAnchor().constraintEqualTo(title->topAnchor()),
            box->topAnchor().constraintEqualTo(title->bottomAnchor(), 10),
            boxWidth,
            box->heightAnchor().constraintEqualTo(box->widthAnchor()),
            box->centerXAnchor().constraintEqualTo(container->centerXAnchor()),
            scroll->topAnchor().constraintEqualTo(box->bottomAnchor()),
            scroll->leadingAnchor().constraintEqualTo(container->leadingAnchor()),
            scroll->trailingAnchor().constraintEqualTo(container->trailingAnchor()),
            scroll->bottomAnchor().constraintEqualTo(container->bottomAnchor()),
            page->leadingAnchor().constraintEqualTo(scroll->contentLayoutGuide().leadingAnchor()),
            page->topAnchor().constraintEqualTo(scroll->contentLayoutGuide().topAnchor()),
            page->widthAnchor().constraintEqualTo(scroll->frameLayoutGuide().widthAnchor(), 2, 0),
            page->heightAnchor().constraintEqualToConstant(120),
            page->trailingAnchor().constraintEqualTo(scroll->contentLayoutGuide().trailingAnchor()),
            page->bottomAnchor().constraintEqualTo(scroll->contentLayoutGuide().bottomAnchor()),
        });
    }

    // Lists every frame in the order forEachView visits them, followed by the scroll content size,
    // so that two scenes compare with one equality.
    std::vector<Rect> frames() const
    {
        std::vector<Rect> all;
        forEachView(*container, [&](View& view) { all.push_back(view.frame()); });
        all.push_back({ { 0, 0 }, scroll->contentSize() });
        return all;
    }
};

TEST_F(LayoutTest, TheSameTreeGetsTheSameFramesWhateverCameBefore)
{
    // The changed scene is put through edits to constants, text, frame, offset, activation and the
    // subview list, then restored. The fresh scene must match it exactly, which shows that no
    // earlier solution leaks into a layout.
    Scene changed;
    root->addSubview(changed.container);
    root->layoutIfNeeded();

    changed.gap->setConstant(40);
    root->layoutIfNeeded();
    changed.title->setText("정기 주차권 월 요금");
    root->layoutIfNeeded();
    changed.container->setFrame({ 0, 0, 320, 600 });
    changed.scroll->setContentOffset({ 100, 0 });
    root->layoutIfNeeded();
    changed.boxWidth->setActive(false);
    root->layoutIfNeeded();
    // Once boxWidth is off, nothing decides the width, and the height follows the width, so the
    // box is 0 by 0.
    EXPECT_EQ(changed.box->frame().size, (Size { 0, 0 })) << "a size that nothing decides is zero, not what it was";
    changed.value->removeFromSuperview();
    root->layoutIfNeeded();

    // Index 1 puts the value back where it was, after the title, so that forEachView visits views
    // in the same order in both scenes.
    changed.container->insertSubview(changed.value, 1);
    changed.boxWidth->setActive(true);
    changed.container->setFrame({ 0, 0, 390, 600 });
    changed.scroll->setContentOffset({ 0, 0 });
    changed.title->setText("주차 요금");
    changed.gap->setConstant(8);
    root->layoutIfNeeded();

    Scene fresh;
    root->addSubview(fresh.container);
    root->layoutIfNeeded();
    EXPECT_EQ(changed.frames(), fresh.frames());
    // Half of 390 is 195, centred at (390 - 195) / 2 = 97.5, with the height equal to the width
    // and 10 below the title.
    EXPECT_EQ(fresh.box->frame(), (Rect { 97.5, fresh.title->frame().maxY() + 10, 195, 195 }));
    EXPECT_TRUE(console.empty());
}

} // namespace
} // namespace platform::ui
