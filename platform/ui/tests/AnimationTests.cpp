/*
 * Tests that animations run on the test environment's clock and change what is drawn over time.
 * The covered cases are a fade, the cross-dissolve and slide of presented screens, each animatable
 * property after a delay on a linear curve, and changes made while another animation is running.
 * Each test advances time with env.fastForwardBy. It then reads either the layer's presented
 * values at now() or a pixel of a fresh render of the screen. The model value is final at once;
 * only what is presented moves.
 */
#include "platform/ui/Animation.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <functional>

using namespace std::chrono_literals;

namespace platform::ui {
namespace {

using testing::UiTest;

class AnimationTest : public UiTest {
protected:
    // The same clock the environment fast-forwards, so presented values are read at the test's
    // current time.
    MonotonicTime now() const { return platform::clock().monotonicNow(); }
    // The picture's colour at a point of the screen.
    Color shownAt(Point point) const
    {
        // Each call renders anew, so the colour is the one at the current time; coordinates are
        // truncated to whole pixels.
        return Renderer(1).renderScreen().colorAtPixel(static_cast<int>(point.x), static_cast<int>(point.y));
    }
};

TEST_F(AnimationTest, AFadeShowsInBetweenValuesAndCompletesAfterItsLastFrame)
{
    auto root = std::make_shared<ViewController>();
    root->view()->setBackgroundColor(Color::white());
    show(root);
    auto cover = std::make_shared<View>(Rect { 0, 0, 100, 100 });
    cover->setBackgroundColor(Color::black());
    root->view()->addSubview(cover);
    cover->setAlpha(0);
    bool finished = false;
    animate(
        250ms, [&] { cover->setAlpha(1); }, [&](bool) { finished = true; });
    EXPECT_EQ(cover->alpha(), 1) << "the model is final at once";
    // Presented opacity is still 0, so the white beneath shows: red is 1.
    EXPECT_NEAR(shownAt({ 50, 50 }).red, 1, 0.01);

    env.fastForwardBy(125ms);
    // Black over white means red is 1 minus the shown opacity, hence 0.5 here.
    EXPECT_NEAR(cover->layer().presentedOpacity(now()), 0.5, 0.01) << "ease-in-out passes half at half time";
    EXPECT_NEAR(shownAt({ 50, 50 }).red, 0.5, 0.02);
    // At 185 of 250ms, ease-in-out is ahead of linear time (0.74), so opacity is above 0.75 but
    // not yet 1.
    env.fastForwardBy(60ms);
    const double later = cover->layer().presentedOpacity(now());
    EXPECT_GT(later, 0.75);
    EXPECT_LT(later, 1);

    // At 249ms the completion has not run; it runs only once the last frame at 250ms is reached.
    env.fastForwardBy(64ms);
    EXPECT_FALSE(finished);
    env.fastForwardBy(1ms);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(cover->layer().hasAnimations());
    EXPECT_NEAR(shownAt({ 50, 50 }).red, 0, 0.01);
}

TEST_F(AnimationTest, CrossDissolveAndSlideShowTheScreensHalfWay)
{
    auto root = std::make_shared<ViewController>();
    root->view()->setBackgroundColor(Color::rgba(1, 0, 0));
    show(root);
    const double height = window->bounds().height();

    auto faded = std::make_shared<ViewController>();
    faded->view()->setBackgroundColor(Color::rgba(0, 0, 1));
    faded->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    faded->setModalTransitionStyle(ModalTransitionStyle::crossDissolve);
    root->present(faded, true);
    env.fastForwardBy(150ms);
    const Color between = shownAt({ 100, height / 2 });
    // Half way through the 300ms dissolve, red and blue are mixed about equally.
    EXPECT_NEAR(between.red, 0.5, 0.03);
    EXPECT_NEAR(between.blue, 0.5, 0.03);
    env.fastForwardBy(150ms);
    EXPECT_NEAR(shownAt({ 100, height / 2 }).blue, 1, 0.01);

    // Going away, the dissolve runs backwards, over the screen put back beneath.
    faded->dismiss(true);
    env.fastForwardBy(150ms);
    EXPECT_NEAR(shownAt({ 100, height / 2 }).red, 0.5, 0.03);
    env.fastForwardBy(150ms);
    // The dissolve's alpha is put back once the screen is gone.
    EXPECT_EQ(faded->view()->alpha(), 1) << "ready to be presented again";

    auto slid = std::make_shared<ViewController>();
    slid->view()->setBackgroundColor(Color::rgba(0, 0, 1));
    slid->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    root->present(slid, true);
    env.fastForwardBy(150ms);
    // Half way up: the top half still shows the screen beneath.
    EXPECT_NEAR(shownAt({ 100, height / 2 - 20 }).red, 1, 0.01);
    EXPECT_NEAR(shownAt({ 100, height / 2 + 20 }).blue, 1, 0.01);
    env.fastForwardBy(150ms);
    EXPECT_NEAR(shownAt({ 100, 20 }).blue, 1, 0.01);

    slid->dismiss(true);
    // Dismissal slides down, so half way the split is the same as going up.
    env.fastForwardBy(150ms);
    EXPECT_NEAR(shownAt({ 100, height / 2 - 20 }).red, 1, 0.01);
    EXPECT_NEAR(shownAt({ 100, height / 2 + 20 }).blue, 1, 0.01);
    env.fastForwardBy(150ms);
    EXPECT_NEAR(shownAt({ 100, height - 20 }).red, 1, 0.01);
}

// name labels the SCOPED_TRACE, change runs inside animate, and halfWay checks the presented value
// at the midpoint of the run.
struct PropertyCase {
    const char* name;
    std::function<void(View&)> change;
    std::function<bool(const View&, MonotonicTime)> halfWay;
};

// Each case has a 100ms run after a 50ms delay on a linear curve, so at 100ms the value is half
// way. For example, a width of 100 to 200 gives 150, and a scale of 1 to 3 gives 2.
TEST_F(AnimationTest, EveryAnimatablePropertyMovesAfterItsDelayAlongItsCurve)
{
    const PropertyCase cases[] = {
        { "frame",
            [](View& v) {
                v.setFrame({ 100, 0, 200, 100 });
            },
            [](const View& v, MonotonicTime t) {
                return v.presentedCenter(t) == Point { 125, 50 } && v.presentedBounds(t).width() == 150;
            } },
        { "center",
            [](View& v) {
                v.setCenter({ 50, 250 });
            },
            [](const View& v, MonotonicTime t) {
                return v.presentedCenter(t) == Point { 50, 150 };
            } },
        { "transform", [](View& v) { v.setTransform(AffineTransform::scale(3, 3)); },
            [](const View& v, MonotonicTime t) { return v.presentedTransform(t).a == 2; } },
        { "background colour", [](View& v) { v.setBackgroundColor(Color::white()); },
            [](const View& v, MonotonicTime t) { return v.layer().presentedBackgroundColor(t) == Color::white(0.5); } },
        { "alpha", [](View& v) { v.setAlpha(0); },
            [](const View& v, MonotonicTime t) { return v.layer().presentedOpacity(t) == 0.5; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = std::make_shared<View>(Rect { 0, 0, 100, 100 });
        view->setBackgroundColor(Color::black());
        const MonotonicTime start = now();
        bool finished = false;
        animate(
            100ms, 50ms, AnimationCurve::linear, [&] { c.change(*view); }, [&](bool) { finished = true; });
        // The first frame is due only when the delay ends.
        EXPECT_EQ(nextAnimationFrameTime(), start + 50ms) << "nothing to draw before the delay";
        env.fastForwardBy(40ms);
        EXPECT_FALSE(c.halfWay(*view, now()));
        // Opacity stays 1 for every case during the delay, including the alpha case.
        EXPECT_EQ(view->layer().presentedOpacity(now()), 1) << "the start value shows during the delay";
        env.fastForwardBy(60ms);
        EXPECT_TRUE(c.halfWay(*view, now()));
        // Mid-run, a frame is due at once.
        EXPECT_EQ(nextAnimationFrameTime(), now());
        // At 150ms the delay and the run are both over.
        env.fastForwardBy(50ms);
        EXPECT_TRUE(finished);
        EXPECT_EQ(nextAnimationFrameTime(), std::nullopt);
    }
}

TEST_F(AnimationTest, AChangeOutsideAnAnimationShowsAtOnceAndALaterAnimationStartsWhereTheFirstIs)
{
    auto view = std::make_shared<View>(Rect { 0, 0, 100, 100 });
    animate(100ms, 0ms, AnimationCurve::linear, [&] { view->setAlpha(0); });
    env.fastForwardBy(50ms);
    animate(100ms, 0ms, AnimationCurve::linear, [&] { view->setAlpha(1); });
    // The second animation starts from the first's presented 0.5. 50ms into its 100ms run, it
    // shows 0.75.
    EXPECT_DOUBLE_EQ(view->layer().presentedOpacity(now()), 0.5);
    env.fastForwardBy(50ms);
    EXPECT_DOUBLE_EQ(view->layer().presentedOpacity(now()), 0.75);

    view->setAlpha(0.2);
    // A change outside any animation replaces the one in flight at once.
    EXPECT_DOUBLE_EQ(view->layer().presentedOpacity(now()), 0.2);
    // A zero duration animates nothing, even inside another animation.
    animate(100ms, [&] { animate(0ms, [&] { view->setCenter({ 10, 10 }); }); });
    EXPECT_EQ(view->presentedCenter(now()), (Point { 10, 10 }));
    // Lets the outer 100ms animation finish so nothing is left running.
    env.runUntilIdle();
}

} // namespace
} // namespace platform::ui
