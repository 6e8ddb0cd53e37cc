#pragma once

#include "platform/foundation/Bundle.h"
#include "platform/ui/View.h"
#include "platform/ui/graphics/FontLibrary.h"
#include "platform/ui/graphics/Image.h"

#include <cmath>

// Reading the screens' pictures: what a user would see at a point or inside a view.
namespace tolven::testing {

// While alive, text is set in the application's own fonts, as on the phone.
class ApplicationFonts {
public:
    explicit ApplicationFonts(const platform::Bundle& bundle)
    {
        platform::ui::FontLibrary::shared().loadConfigurationOfBundle(bundle);
    }
    ~ApplicationFonts() { platform::ui::FontLibrary::shared().useSystemConfiguration(); }
    ApplicationFonts(const ApplicationFonts&) = delete;
    ApplicationFonts& operator=(const ApplicationFonts&) = delete;
};

// Where `view` is on the screen, in points.
inline platform::ui::Rect onScreen(const platform::ui::View& view)
{
    return view.convertRectTo(view.bounds(), nullptr);
}

// The colour at a point of the screen, in points.
inline platform::ui::Color colorAt(const platform::ui::Image& image, platform::ui::Point point)
{
    return image.colorAtPixel(static_cast<int>(point.x * image.scale()), static_cast<int>(point.y * image.scale()));
}

inline bool nearColor(const platform::ui::Color& a, const platform::ui::Color& b, double tolerance = 0.02)
{
    return std::abs(a.red - b.red) < tolerance && std::abs(a.green - b.green) < tolerance
        && std::abs(a.blue - b.blue) < tolerance;
}

// How many opaque pixels of `area` (in points) are darker than `brightness` (red + green + blue, 0 to 3):
// text and figures on the screens' light backgrounds.
inline int darkPixels(const platform::ui::Image& image, const platform::ui::Rect& area, double brightness)
{
    int count = 0;
    const double scale = image.scale();
    for (int y = static_cast<int>(area.minY() * scale); y < static_cast<int>(area.maxY() * scale); ++y) {
        for (int x = static_cast<int>(area.minX() * scale); x < static_cast<int>(area.maxX() * scale); ++x) {
            auto color = image.colorAtPixel(x, y);
            count += color.alpha > 0.5 && color.red + color.green + color.blue < brightness;
        }
    }
    return count;
}

} // namespace tolven::testing
