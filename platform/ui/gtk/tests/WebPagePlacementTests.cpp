/*
 * Checks where WebPageOverlay::placement puts a page view on the screen at a given time, and that
 * it gives nothing while the view cannot be seen. The fixture nests the page at (10, 20) in a
 * sheet at (0, 100) under the window, so the page rests at (10, 120).
 */
#include "platform/ui/gtk/WebPageOverlay.h"

#include "platform/ui/Animation.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace std::chrono_literals;

namespace platform::ui {
namespace {

class WebPagePlacementTest : public testing::UiTest {
protected:
    WebPagePlacementTest()
    {
        show(std::make_shared<ViewController>());
        sheet->addSubview(page);
        window->addSubview(sheet);
    }

    // The manual clock's time makes a running animation's position exact.
    std::optional<Rect> placed() { return WebPageOverlay::placement(*page, env.manualClock().monotonicNow()); }

    std::shared_ptr<View> sheet = std::make_shared<View>(Rect { 0, 100, 390, 744 });
    std::shared_ptr<View> page = std::make_shared<View>(Rect { 10, 20, 370, 500 });
};

TEST_F(WebPagePlacementTest, APageLiesWhereItsViewShowsAndNowhereWhileItDoesNotShow)
{
    EXPECT_EQ(placed(), (Rect { 10, 120, 370, 500 }));

    sheet->setBounds({ 0, 50, 390, 744 });
    // A bounds origin of 50 moves subviews up by 50: 120 - 50 = 70.
    EXPECT_EQ(placed(), (Rect { 10, 70, 370, 500 })) << "scrolled with its superview";
    sheet->setBounds({ 0, 0, 390, 744 });

    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<void()> undo;
    };
    // Each case hides the page one way and undoes it, and the page must come back to the same
    // place before the next case.
    const Case cases[] = {
        { "hidden superview", [&] { sheet->setHidden(true); }, [&] { sheet->setHidden(false); } },
        { "transparent view", [&] { page->setAlpha(0); }, [&] { page->setAlpha(1); } },
        { "hidden window", [&] { window->setHidden(true); }, [&] { window->setHidden(false); } },
        { "tree out of the window", [&] { sheet->removeFromSuperview(); }, [&] { window->addSubview(sheet); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(placed(), std::nullopt);
        c.undo();
        EXPECT_EQ(placed(), (Rect { 10, 120, 370, 500 }));
    }

    // A web view in no tree at all is a sign-in sheet over the whole screen.
    page->removeFromSuperview();
    // With no superview, the placement is the whole screen's bounds.
    EXPECT_EQ(placed(), Screen::main().bounds());
}

TEST_F(WebPagePlacementTest, APageFollowsItsScreenWhileTheScreenSlidesIn)
{
    // A centre of 844 + 372 puts the 744-tall sheet's top at 844.
    sheet->setCenter({ 195, 844 + 372 });
    animate(300ms, 0ms, AnimationCurve::linear, [&] { sheet->setCenter({ 195, 100 + 372 }); });
    env.fastForwardBy(150ms);
    // Halfway through, the centre is (1216 + 472) / 2 = 844, so the top is at 472 and the page at
    // 492.
    EXPECT_EQ(placed(), (Rect { 10, (844 + 372 + 472) / 2.0 - 372 + 20, 370, 500 }));
    env.fastForwardBy(150ms);
    EXPECT_EQ(placed(), (Rect { 10, 120, 370, 500 }));

    sheet->setTransform(AffineTransform::scale(0.5, 0.5));
    // About the centre (195, 472), the 370×500 page halves to 185×250; its centre, 102 below the
    // sheet's, comes to 51 below, at 421, giving a top of 296.
    EXPECT_EQ(placed(), (Rect { 195 - 185 / 2.0, 472 - 352 / 2.0, 185, 250 })) << "scaled about the sheet's centre";
}

} // namespace
} // namespace platform::ui
