#include "ParkingFixture.h"
#include "ScreenPictures.h"

#include "platform/ui/graphics/Image.h"
#include "platform/ui/render/Renderer.h"

using namespace tolven;
using namespace tolven::testing;
using namespace platform::ui;

namespace {

// The parking screen drawn as the phone shows it, in the application's fonts.
class ParkingPictureTest : public ParkingTest {
protected:
    ApplicationFonts fonts_ { platform::Bundle(TOLVEN_RESOURCES_FOLDER) };

    Image picture() const
    {
        driver.window();
        return Renderer().renderScreen();
    }

    static bool near(const Color& a, const Color& b) { return nearColor(a, b); }

    // Pixels inside `view` darker than the light backgrounds around the texts.
    static int inkIn(const Image& image, const View& view) { return darkPixels(image, onScreen(view), 2.0); }

};

TEST_F(ParkingPictureTest, CheckedRowsTheTotalAndThePayButtonAreDrawnWhole)
{
    auto screen = openParking();
    ASSERT_TRUE(tapRowBox(*screen, 0));
    ASSERT_TRUE(tapRowBox(*screen, 2));
    Image shot = picture();

    // Every text is drawn, in a frame as wide as the text: nothing is cut.
    forEachView(*screen->view(), [&](View& view) {
        auto* label = dynamic_cast<Label*>(&view);
        if (!label || !label->text() || label->text()->empty() || label->isHidden())
            return;
        SCOPED_TRACE(*label->text());
        EXPECT_GT(inkIn(shot, *label), 20);
        EXPECT_GE(label->frame().width() + 0.5, label->intrinsicContentSize().width);
    });
    EXPECT_EQ(total(*screen), "100,000");

    // The pay button's blue beside its title, and the checked boxes' dark blue.
    auto button = screen->costBtn.lock();
    Rect frame = button->convertRectTo(button->bounds(), nullptr);
    EXPECT_TRUE(near(colorAt(shot, { frame.minX() + 14, frame.midY() }), screen->payBlue));
    EXPECT_GT(inkIn(shot, button->titleLabel()), 20);
    auto box = row(*screen, 0)->checkBoxView.lock();
    Rect boxFrame = box->convertRectTo(box->bounds(), nullptr);
    EXPECT_TRUE(near(colorAt(shot, { boxFrame.minX() + 5, boxFrame.midY() }), screen->brandBlue));
    auto unchecked = row(*screen, 1)->checkBoxView.lock();
    Rect uncheckedFrame = unchecked->convertRectTo(unchecked->bounds(), nullptr);
    EXPECT_FALSE(near(colorAt(shot, { uncheckedFrame.minX() + 5, uncheckedFrame.midY() }), screen->brandBlue));
}

} // namespace
