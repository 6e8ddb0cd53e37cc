/*
 * Checks that the application's resource folder is enough to draw its screens: each image name the
 * card faces use loads from the bundle with a width above zero, and the bundle's font
 * configuration sets both application font names in a family with Hangul, regular at weight 400
 * and bold at 700.
 */
#include "platform/foundation/Bundle.h"
#include "platform/ui/graphics/FontLibrary.h"
#include "platform/ui/graphics/Image.h"

#include <gtest/gtest.h>

namespace {

const platform::Bundle& applicationBundle()
{
    // A function-local static, so the bundle is built on the first call and then shared by both
    // tests.
    static platform::Bundle bundle(TOLVEN_RESOURCES_FOLDER);
    return bundle;
}

TEST(ApplicationResources, EveryImageTheCardFacesNameIsADrawingOfTheBundle)
{
    for (const char* name :
        { "rectangle219", "group25", "group22", "paginationDot_sel", "paginationDot _nonsel", "btn_menu" }) {
        auto image = platform::ui::Image::named(name, applicationBundle());
        ASSERT_TRUE(image) << name;
        EXPECT_GT(image->size().width, 0) << name;
    }
}

TEST(ApplicationResources, TheApplicationFontNamesAreDrawnByAFaceWithHangul)
{
    auto& fonts = platform::ui::FontLibrary::shared();
    ASSERT_TRUE(fonts.loadConfigurationOfBundle(applicationBundle()));
    // The card faces' bold face too, in its weight.
    for (const char* name : { "BrantwickSansApp-Regular", "BrantwickSansApp-Bold" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fonts.resolvedFamily(platform::ui::Font::named(name, 22)), "Noto Sans CJK KR");
    }
    EXPECT_EQ(fonts.resolvedWeight(platform::ui::Font::named("BrantwickSansApp-Regular", 22)), 400);
    EXPECT_EQ(fonts.resolvedWeight(platform::ui::Font::named("BrantwickSansApp-Bold", 22)), 700);
    // Puts the shared font library back on the system configuration, so later tests in this
    // process do not draw with this bundle's fonts.
    fonts.useSystemConfiguration();
}

} // namespace
