#include "ParkingFixture.h"
#include "ScreenPictures.h"

#include "TOLVEN/parking/ParkingColors.h"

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
    ASSERT_TRUE(tapRowBox(0));
    ASSERT_TRUE(tapRowBox(2));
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
    EXPECT_EQ(total(), "100,000");

    // The pay button's blue beside its title, and the checked boxes' dark blue.
    auto* button = payButton();
    ASSERT_TRUE(button);
    Rect frame = button->convertRectTo(button->bounds(), nullptr);
    EXPECT_TRUE(near(colorAt(shot, { frame.minX() + 14, frame.midY() }), payBlueColor()));
    EXPECT_GT(inkIn(shot, button->titleLabel()), 20);
    auto boxes = driver.findAll("cost_row_check");
    ASSERT_GE(boxes.size(), 2u);
    auto* box = boxes[0];
    Rect boxFrame = box->convertRectTo(box->bounds(), nullptr);
    EXPECT_TRUE(near(colorAt(shot, { boxFrame.minX() + 5, boxFrame.midY() }), brandBlueColor()));
    auto* unchecked = boxes[1];
    Rect uncheckedFrame = unchecked->convertRectTo(unchecked->bounds(), nullptr);
    EXPECT_FALSE(near(colorAt(shot, { uncheckedFrame.minX() + 5, uncheckedFrame.midY() }), brandBlueColor()));
}

} // namespace
