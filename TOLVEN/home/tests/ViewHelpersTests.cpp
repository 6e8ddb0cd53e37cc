/*
 * Checks two view helpers against tables of cases. colorFromHex reads the leading hex digits after
 * optional spaces and "#", and keeps their low 24 bits as red, green and blue with the given
 * alpha. addBorder adds one filled strip sublayer for each listed edge.
 */
#include "TOLVEN/home/ViewHelpers.h"

#include "platform/ui/Layer.h"

#include <gtest/gtest.h>

namespace tolven {
namespace {

using platform::ui::Color;
using platform::ui::Layer;
using platform::ui::Rect;

TEST(ColorFromHexTest, ReadsTheLowTwentyFourBitsOfTheLeadingHexDigits)
{
    struct Case {
        const char* hex;
        double alpha;
        Color expected;
    };
    // Traces: "#11223344" keeps 0x223344, so red is 0x22; "#12g456" stops at the "g", which leaves
    // 0x000012, all blue.
    const Case cases[] = {
        { "#f0f0f0", 1, Color::rgba(240 / 255.0, 240 / 255.0, 240 / 255.0, 1) },
        { "  #131313\n", 1, Color::rgba(19 / 255.0, 19 / 255.0, 19 / 255.0, 1) },
        { "131313", 1, Color::rgba(19 / 255.0, 19 / 255.0, 19 / 255.0, 1) },
        // No short forms: "ABC" is the number 0x000ABC.
        { "#ABC", 1, Color::rgba(0, 10 / 255.0, 188 / 255.0, 1) },
        { "#11223344", 1, Color::rgba(0x22 / 255.0, 0x33 / 255.0, 0x44 / 255.0, 1) },
        { "#12g456", 0.5, Color::rgba(0, 0, 0x12 / 255.0, 0.5) },
        { "no digits", 0.5, Color::rgba(0, 0, 0, 0.5) },
        { "", 0, Color::rgba(0, 0, 0, 0) },
        // A number past 64 bits reads as the largest one: white.
        { "#FFFFFFFFFFFFFFFFFF00", 1, Color::white() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(colorFromHex(c.hex, c.alpha), c.expected);
    }
}

TEST(AddBorderTest, AddsOneStripPerEdgeInListOrderSizedFromTheLayerAsItIsNow)
{
    struct Case {
        std::vector<RectEdge> edges;
        double thickness;
        std::vector<Rect> frames;
    };
    // The layer is 100 by 40 when the strips are made, so the bottom strip sits at 40 - 1 = 39 and
    // the right one at 100 - 2 = 98. An edge value outside the enum gives one empty strip, and no
    // edges give none.
    const Case cases[] = {
        { { RectEdge::top, RectEdge::bottom }, 1, { { 0, 0, 100, 1 }, { 0, 39, 100, 1 } } },
        { { RectEdge::right, RectEdge::left }, 2, { { 98, 0, 2, 40 }, { 0, 0, 2, 40 } } },
        { { static_cast<RectEdge>(15) }, 1, { Rect {} } },
        { {}, 1, {} },
    };
    const Color red = Color::rgba(1, 0, 0, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames.size());
        Layer layer;
        layer.setFrame({ 20, 30, 100, 40 });
        addBorder(layer, c.edges, red, c.thickness);
        // Resizing afterwards must leave the strips as they were, which shows that their frames
        // are fixed when addBorder is called.
        layer.setFrame({ 20, 30, 300, 90 });
        ASSERT_EQ(layer.sublayers().size(), c.frames.size());
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_EQ(layer.sublayers()[i]->frame(), c.frames[i]);
            EXPECT_EQ(layer.sublayers()[i]->backgroundColor(), red);
        }
    }
}

} // namespace
} // namespace tolven
