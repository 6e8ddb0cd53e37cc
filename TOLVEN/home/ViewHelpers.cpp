/*
 * Small view helpers: colour parsing from hexadecimal text, edge strips added as sublayers, and
 * images loaded from file addresses.
 */
#include "TOLVEN/home/ViewHelpers.h"

#include "platform/foundation/FileURL.h"
#include "platform/foundation/Hex.h"
#include "platform/ui/Layer.h"
#include "platform/ui/graphics/Image.h"

#include <cstdint>
#include <limits>

namespace tolven {

using platform::ui::Color;
using platform::ui::Layer;
using platform::ui::Rect;

namespace {

bool isSpace(char c)
{
    // Tests for the six ASCII white-space characters without depending on the locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The leading hexadecimal number of `text`, after an optional "0x"; 0 when
// there is none, and the largest value when it does not fit.
std::uint64_t scanHex(std::string_view text)
{
    // The prefix is dropped only when a hex digit follows it. So "0x" alone reads its leading 0,
    // stops at the x and gives 0.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')
        && platform::hexDigitValue(text[2]) >= 0)
        text.remove_prefix(2);
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = platform::hexDigitValue(c);
        if (digit < 0)
            break;
        // The check comes before the shift because any value above max >> 4 would lose its top
        // bits, so the result saturates. colorFromHex then reads all three components as 0xff,
        // which is white.
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 4))
            return std::numeric_limits<std::uint64_t>::max();
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return value;
}

} // namespace

Color colorFromHex(std::string_view hex, double alpha)
{
    while (!hex.empty() && isSpace(hex.front()))
        hex.remove_prefix(1);
    while (!hex.empty() && isSpace(hex.back()))
        hex.remove_suffix(1);
    if (!hex.empty() && hex.front() == '#')
        hex.remove_prefix(1);
    std::uint64_t value = scanHex(hex);
    // Example: "#131313" gives 0x131313, so each component is 0x13 / 255, about 0.075. For
    // "FF336699" the top byte is dropped and red is 0x33.
    auto component = [value](int shift) { return static_cast<double>((value >> shift) & 0xff) / 255.0; };
    return Color::rgba(component(16), component(8), component(0), alpha);
}

void addBorder(Layer& layer, const std::vector<RectEdge>& edges, Color color, double thickness)
{
    const double width = layer.frame().width();
    const double height = layer.frame().height();
    for (RectEdge edge : edges) {
        auto strip = std::make_shared<Layer>();
        switch (edge) {
        case RectEdge::top: strip->setFrame({ 0, 0, width, thickness }); break;
        case RectEdge::left: strip->setFrame({ 0, 0, thickness, height }); break;
        // The bottom strip starts at height minus thickness: a 50-point-high layer with a 2-point
        // border places it at y 48.
        case RectEdge::bottom: strip->setFrame({ 0, height - thickness, width, thickness }); break;
        case RectEdge::right: strip->setFrame({ width - thickness, 0, thickness, height }); break;
        default: break;
        }
        strip->setBackgroundColor(color);
        layer.addSublayer(strip);
    }
}

std::shared_ptr<const platform::ui::Image> imageAtFileURL(const std::string& fileURL)
{
    auto path = platform::pathFromFileURL(fileURL);
    auto image = path ? platform::ui::Image::fromFile(*path) : std::nullopt;
    return image ? std::make_shared<const platform::ui::Image>(std::move(*image)) : nullptr;
}

} // namespace tolven
