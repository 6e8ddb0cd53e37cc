/*
 * Renders the menu, the notice list, one notice and the user screen to images, then checks their
 * pixels. On each screen, every visible label must leave ink, and a single-line label must be at
 * least as wide as its text. It also checks three spots: the gray line under the menu's notice
 * row, the dark line under a notice's title area, and the user photo clipped to a circle. The
 * fixture adds the application's fonts and a `picture()` helper that renders the current screen.
 */
#include "MenuScreensFixture.h"
#include "ScreenPictures.h"

#include "TOLVEN/signin/AppSession.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/Animation.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/render/Renderer.h"

using namespace tolven;
using namespace tolven::testing;
using namespace platform::ui;

namespace {

// The screens drawn as the phone shows them, in the application's fonts.
class MenuPictureTest : public MenuScreensTest {
protected:
    // Built with each test's fixture from the resources folder, before the test body draws any
    // screen.
    ApplicationFonts fonts_ { platform::Bundle(TOLVEN_RESOURCES_FOLDER) };

    Image picture() const
    {
        driver.window();
        return Renderer().renderScreen();
    }

    // Rendering to pixels rounds colours, so channels may differ by up to 0.01 and still count as
    // the same colour.
    static bool near(const Color& a, const Color& b) { return nearColor(a, b, 0.01); }

    // Whether something is drawn inside `view` on the white screen.
    static bool hasInk(const Image& image, const View& view) { return darkPixels(image, onScreen(view), 2.4) > 0; }

    // Every label of the screen shows its text whole: it is drawn, and its
    // frame is as wide as the text.
    static void expectWholeTexts(const Image& image, ViewController& screen)
    {
        forEachView(*screen.view(), [&](View& view) {
            auto* label = dynamic_cast<Label*>(&view);
            // Labels with no text, empty text or a hidden flag draw nothing, so they are skipped
            // rather than failed.
            if (!label || !label->text() || label->text()->empty() || label->isHidden())
                return;
            SCOPED_TRACE(*label->text());
            EXPECT_TRUE(hasInk(image, *label));
            if (label->numberOfLines() == 1) {
                // Half a point of slack covers rounding: a frame 99.6 wide still passes for text
                // that needs 100. Multi-line labels are left out because they wrap instead of
                // widening.
                EXPECT_GE(label->frame().width() + 0.5, label->intrinsicContentSize().width);
            }
        });
    }
};

TEST_F(MenuPictureTest, TheMenuTheNoticesOneNoticeAndTheUserScreenAreDrawnWhole)
{
    simulateEmployeeRecord();
    const Color photoBlue = Color::rgba(0.2, 0.3, 0.6);
    platform::UserDefaults::standard().setString("fileURL", "file://" + savePhoto("kim_minsu.png", photoBlue).string());

    auto menu = openMenu();
    settle();
    Image shot = picture();
    expectWholeTexts(shot, *menu);
    auto* notices = driver.find("menu_notice");
    ASSERT_TRUE(notices);
    // x 195 and half a point above the notice row's bottom, in window coordinates, lands on the
    // 1-point gray strip laid along the row's bottom.
    Point underNotices = notices->convertPointTo({ 195, notices->bounds().height() - 0.5 }, nullptr);
    EXPECT_TRUE(near(colorAt(shot, underNotices), kLineGray));

    ASSERT_TRUE(tap("menu_notice"));
    env.runUntilIdle();
    auto list = driver.topScreen();
    ASSERT_EQ(driver.topScreenClassName(), "NotiController");
    shot = picture();
    expectWholeTexts(shot, *list);

    ASSERT_TRUE(tapNoticeRow(0));
    // The list appears after one idle pass, but a notice is presented animated, so the clock must
    // pass the whole animation.
    env.fastForwardBy(presentationAnimationDuration);
    auto notice = driver.topScreen();
    ASSERT_EQ(driver.topScreenClassName(), "NotiContentController");
    shot = picture();
    expectWholeTexts(shot, *notice);
    ASSERT_TRUE(driver.find("notice_body"));
    EXPECT_TRUE(hasInk(shot, *driver.find("notice_body"))) << "the body is drawn";
    auto* titleArea = driver.find("notice_title_area");
    ASSERT_TRUE(titleArea);
    // A quarter point above the title area's bottom falls on its black underline. Its red channel
    // is 19/255, about 0.07, so white (1.0) or a missing line fails the 0.6 bound.
    EXPECT_LT(colorAt(shot, titleArea->convertPointTo({ 195, titleArea->bounds().height() - 0.25 }, nullptr)).red, 0.6);

    ASSERT_TRUE(tap("notice_back"));
    env.fastForwardBy(presentationAnimationDuration);
    ASSERT_TRUE(tap("notice_list_back"));
    env.runUntilIdle();
    settle();
    ASSERT_TRUE(tap("menu_user"));
    env.runUntilIdle();
    auto user = driver.topScreen();
    ASSERT_EQ(driver.topScreenClassName(), "UserViewController");
    shot = picture();
    expectWholeTexts(shot, *user);
    auto* circle = driver.find("user_photo");
    ASSERT_TRUE(circle);
    Rect frame = circle->convertRectTo(circle->bounds(), nullptr);
    EXPECT_TRUE(near(colorAt(shot, { frame.midX(), frame.midY() }), photoBlue));
    // A point 2 in from the frame's top-left corner lies outside the circle inscribed in the
    // frame, so it must not show the photo's colour.
    EXPECT_FALSE(near(colorAt(shot, { frame.minX() + 2, frame.minY() + 2 }), photoBlue))
        << "the corner is cut off the circle";
}

} // namespace
