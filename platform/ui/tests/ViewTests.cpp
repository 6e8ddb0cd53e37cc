/*
 * Checks View geometry, layer ordering, hit testing, tap dispatch and the display revision
 * counter, mostly on views built directly rather than inside a window. The geometry tests trace
 * points through frames, transforms applied about a view's centre, and bounds origins used as
 * scroll offsets. The hierarchy tests check that a parent's sublayers mirror the order of its
 * subviews, the hit tests vary one property per case on a fixed root, container and button, and
 * the display test checks that drawn changes, and only those, raise displayRevision.
 */
#include "platform/ui/DisplayRevision.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <functional>

namespace platform::ui {
namespace {

// Each coordinate is compared within 1e-9, as transformed points need not come out exactly.
void expectPoint(Point actual, Point expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(ViewGeometry, PointsConvertThroughTransformsAndScrollOffsets)
{
    auto root = std::make_shared<View>(Rect { 0, 0, 400, 800 });
    auto parent = std::make_shared<View>(Rect { 100, 200, 200, 100 });
    auto child = std::make_shared<View>(Rect { 10, 20, 50, 50 });
    root->addSubview(parent);
    parent->addSubview(child);
    child->setTransform(AffineTransform::scale(2, 2));

    // Scaling happens about the centre (135, 245 in the root), so the child's
    // top-left corner moves 25 points further out.
    expectPoint(child->convertPointTo({ 0, 0 }, root.get()), { 85, 195 });
    // The inverse conversion maps the same root point back to the child's origin.
    expectPoint(child->convertPointFrom({ 85, 195 }, root.get()), { 0, 0 });
    // The frame is the transformed box in the parent's space: 10 − 25 = −15, 20 − 25 = −5, and the
    // size doubles from 50 to 100.
    EXPECT_EQ(child->frame(), (Rect { -15, -5, 100, 100 }));

    // A bounds origin (a scroll offset) moves everything inside the parent.
    parent->setBounds({ { 0, 30 }, parent->bounds().size });
    // A bounds origin of y = 30 shifts the parent's content up by 30 in the root: 195 − 30 = 165.
    expectPoint(child->convertPointTo({ 0, 0 }, root.get()), { 85, 165 });
    // Between siblings' subtrees, in both directions.
    auto other = std::make_shared<View>(Rect { 50, 50, 10, 10 });
    root->addSubview(other);
    // `other` sits at (50, 50) in the root, so the root point (85, 165) is (35, 115) in it.
    expectPoint(child->convertPointTo({ 0, 0 }, other.get()), { 35, 115 });
    expectPoint(other->convertPointTo({ 35, 115 }, child.get()), { 0, 0 });
    Rect converted = child->convertRectTo(child->bounds(), root.get());
    // The converted rect carries the child's scale of 2, so a width of 50 becomes 100.
    EXPECT_NEAR(converted.width(), 100, 1e-9);
}

TEST(ViewGeometry, LayersMoveBetweenSuperlayersAndFollowTheirView)
{
    auto view = std::make_shared<View>(Rect { 0, 0, 100, 40 });
    auto gradient = std::make_shared<GradientLayer>();
    auto other = std::make_shared<View>();
    view->layer().addSublayer(gradient);
    // Adding the layer to a second superlayer takes it out of the first.
    other->layer().addSublayer(gradient);
    EXPECT_TRUE(view->layer().sublayers().empty());
    EXPECT_EQ(gradient->superlayer(), &other->layer());
    gradient->removeFromSuperlayer();
    EXPECT_TRUE(other->layer().sublayers().empty());

    // A view's frame and background colour are mirrored onto its layer.
    view->setFrame({ 5, 6, 70, 30 });
    EXPECT_EQ(view->layer().frame(), (Rect { 5, 6, 70, 30 }));
    view->setBackgroundColor(Color::white());
    EXPECT_EQ(view->layer().backgroundColor(), Color::white());
}

// A view tagged -1, to tell it from the three a case starts with.
std::shared_ptr<View> newcomer()
{
    auto view = std::make_shared<View>();
    view->setTag(-1);
    return view;
}

struct OrderCase {
    const char* name;
    std::function<void(View& parent, const std::vector<std::shared_ptr<View>>& views)> change;
    std::vector<int> expected; // the tags of the subviews, bottom first
};

TEST(ViewHierarchy, SublayersFollowTheOrderOfTheSubviews)
{
    // Each case starts from tags 0, 1 and 2 added in order, applies one change and expects that
    // order from the subviews and from the sublayers alike; an index past the end appends, and an
    // exchange with index 3 changes nothing.
    const OrderCase cases[] = {
        { "added", [](View&, const auto&) {}, { 0, 1, 2 } },
        { "inserted at 0", [](View& p, const auto&) { p.insertSubview(newcomer(), 0); }, { -1, 0, 1, 2 } },
        { "inserted in the middle", [](View& p, const auto&) { p.insertSubview(newcomer(), 2); }, { 0, 1, -1, 2 } },
        { "inserted past the end", [](View& p, const auto&) { p.insertSubview(newcomer(), 9); }, { 0, 1, 2, -1 } },
        { "moved down within the parent", [](View& p, const auto& v) { p.insertSubview(v[2], 0); }, { 2, 0, 1 } },
        { "moved up within the parent", [](View& p, const auto& v) { p.insertSubview(v[0], 2); }, { 1, 0, 2 } },
        { "brought to front", [](View& p, const auto& v) { p.bringSubviewToFront(*v[0]); }, { 1, 2, 0 } },
        { "sent to back", [](View& p, const auto& v) { p.sendSubviewToBack(*v[2]); }, { 2, 0, 1 } },
        { "exchanged", [](View& p, const auto&) { p.exchangeSubviewAtIndex(0, 2); }, { 2, 1, 0 } },
        { "exchanged out of range", [](View& p, const auto&) { p.exchangeSubviewAtIndex(0, 3); }, { 0, 1, 2 } },
        { "removed", [](View&, const auto& v) { v[1]->removeFromSuperview(); }, { 0, 2 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = std::make_shared<View>();
        std::vector<std::shared_ptr<View>> views;
        for (int tag = 0; tag < 3; ++tag) {
            views.push_back(std::make_shared<View>());
            views.back()->setTag(tag);
            parent->addSubview(views.back());
        }
        c.change(*parent, views);
        std::vector<int> bySubviews, byLayers;
        for (const auto& view : parent->subviews())
            bySubviews.push_back(view->tag());
        for (const auto& layer : parent->layer().sublayers())
            byLayers.push_back(layer->owningView()->tag());
        EXPECT_EQ(bySubviews, c.expected);
        EXPECT_EQ(byLayers, c.expected);
    }
}

TEST(ViewHierarchy, ALayerWithoutAViewKeepsItsPlaceAmongTheSubviews)
{
    auto parent = std::make_shared<View>();
    auto below = std::make_shared<View>();
    auto above = std::make_shared<View>();
    auto strip = std::make_shared<GradientLayer>();
    parent->addSubview(below);
    parent->layer().addSublayer(strip);
    parent->addSubview(above);
    // A view inserted under `above` goes between the strip and `above`.
    auto middle = std::make_shared<View>();
    // Index 1 among the subviews is just below `above`; the new layer goes directly under above's
    // layer, so the viewless strip keeps layer index 1 and middle lands at 2.
    parent->insertSubview(middle, 1);
    const auto& layers = parent->layer().sublayers();
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[0].get(), &below->layer());
    EXPECT_EQ(layers[1].get(), strip.get());
    EXPECT_EQ(layers[2].get(), &middle->layer());
    EXPECT_EQ(layers[3].get(), &above->layer());
}

struct HitCase {
    const char* name;
    std::function<void(View& container, View& button)> change;
    bool hitsButton;
};

TEST(ViewHitTesting, HonoursVisibilityInteractionTransformsAndBounds)
{
    // Every case hits the root at (75, 75), which is (25, 25) in the container and (15, 15) in the
    // unchanged button, so the plain case reaches the button.
    const HitCase cases[] = {
        { "plain", [](View&, View&) {}, true },
        { "hidden button", [](View&, View& b) { b.setHidden(true); }, false },
        { "hidden container", [](View& c, View&) { c.setHidden(true); }, false },
        { "transparent button", [](View&, View& b) { b.setAlpha(0.005); }, false },
        { "faint but visible button", [](View&, View& b) { b.setAlpha(0.02); }, true },
        { "container takes no touches", [](View& c, View&) { c.setUserInteractionEnabled(false); }, false },
        { "button moved out of container bounds",
            [](View&, View& b) {
                // The button now spans 120..160 horizontally, past the container's width of 100.
                b.setFrame({ 120, 0, 40, 40 });
            },
            false },
        { "button shifted away by a transform",
            [](View&, View& b) { b.setTransform(AffineTransform::translation(200, 0)); }, false },
        { "button grown over the point by a transform",
            [](View&, View& b) {
                // A 10 × 10 box at the origin scaled 6 about its centre (5, 5) spans −25..35 in
                // the container, covering (25, 25).
                b.setFrame({ 0, 0, 10, 10 });
                b.setTransform(AffineTransform::scale(6, 6));
            },
            true },
        { "covered by a later sibling",
            [](View& c, View&) {
                // A later sibling covering the whole container wins the hit test, so the result is
                // not the button.
                c.addSubview(std::make_shared<View>(Rect { 0, 0, 100, 100 }));
            },
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = std::make_shared<View>(Rect { 0, 0, 300, 300 });
        auto container = std::make_shared<View>(Rect { 50, 50, 100, 100 });
        auto button = std::make_shared<View>(Rect { 10, 10, 40, 40 });
        root->addSubview(container);
        container->addSubview(button);
        c.change(*container, *button);
        // Only whether the hit is the button is checked; for a miss, which view came back is not
        // examined.
        View* hit = root->hitTest({ 75, 75 });
        EXPECT_EQ(hit == button.get(), c.hitsButton);
    }
}

TEST(ViewHitTesting, TapGoesToTheNearestRecogniserUpTheTree)
{
    auto root = std::make_shared<View>(Rect { 0, 0, 100, 100 });
    auto inner = std::make_shared<View>(Rect { 0, 0, 50, 50 });
    root->addSubview(inner);
    int taps = 0;
    root->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](TapGestureRecognizer& r) {
        ++taps;
        // (10, 10) is the same point in root and inner coordinates, since inner sits at the
        // origin.
        expectPoint(r.location(), { 10, 10 });
    }));
    View* hit = root->hitTest({ 10, 10 });
    ASSERT_EQ(hit, inner.get());
    // inner has no recogniser, so its handleTap returns false and does not pass the tap up; the
    // root's recogniser takes the same point, and the count shows one firing in all.
    EXPECT_FALSE(hit->handleTap({ 10, 10 }));
    EXPECT_TRUE(root->handleTap({ 10, 10 }));
    EXPECT_EQ(taps, 1);
}

// A window on a display draws again only when the revision moves: every
// change to what is drawn must raise it, and a setter that changes nothing
// must not, or an idle screen draws for ever.
TEST(ViewDisplay, ChangesToWhatIsDrawnRaiseTheRevisionAndNoChangesDoNot)
{
    auto root = std::make_shared<View>(Rect { 0, 0, 100, 100 });
    auto label = std::make_shared<Label>();
    auto button = std::make_shared<Button>();
    auto field = std::make_shared<TextField>();
    root->addSubview(label);
    root->addSubview(button);
    root->addSubview(field);
    // One entry per kind of drawn change across a label, a button and a text field, applied in
    // order, each of which must raise the revision on its own.
    const std::vector<std::pair<std::string, std::function<void()>>> changes {
        { "frame",
            [&] {
                label->setFrame({ 1, 2, 30, 40 });
            } },
        { "scroll offset",
            [&] {
                root->setBounds({ { 0, 10 }, root->bounds().size });
            } },
        { "transform", [&] { label->setTransform(AffineTransform::scale(2, 2)); } },
        { "background", [&] { label->setBackgroundColor(Color::white()); } },
        { "alpha", [&] { label->setAlpha(0.5); } },
        { "hidden", [&] { button->setHidden(true); } },
        { "text", [&] { label->setText("Hello"); } },
        { "text colour", [&] { label->setTextColor(Color::white()); } },
        { "highlight", [&] { button->setHighlighted(true); } },
        { "typed text", [&] { field->insertText("a"); } },
        { "corner radius", [&] { label->layer().setCornerRadius(4); } },
        { "removal", [&] { field->removeFromSuperview(); } },
    };
    for (const auto& [name, change] : changes) {
        // Compared with the value just before each change, so every entry is tested separately.
        const auto before = displayRevision();
        change();
        EXPECT_GT(displayRevision(), before) << name;
    }

    const auto settled = displayRevision();
    // Each setter gets the value already held: the same frame, the white background and 0.5 alpha
    // set above, and the same bounds.
    button->setFrame(button->frame());
    label->setBackgroundColor(Color::white());
    label->setAlpha(0.5);
    root->setBounds(root->bounds());
    EXPECT_EQ(displayRevision(), settled) << "setting what is already set";
}

} // namespace
} // namespace platform::ui
