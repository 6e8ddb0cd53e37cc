#pragma once

#include "platform/ui/Geometry.h"

#include <algorithm>

namespace platform::ui {

// Where the phone's screen lies in a window's drawing area: scaled to fit
// whole and centred, in the area's own (logical) pixels.
struct Viewport {
    double scale = 1;
    double x = 0;
    double y = 0;

    static Viewport fitting(Size screen, double width, double height)
    {
        if (screen.width <= 0 || screen.height <= 0 || width <= 0 || height <= 0)
            return {};
        const double scale = std::min(width / screen.width, height / screen.height);
        return { scale, (width - screen.width * scale) / 2, (height - screen.height * scale) / 2 };
    }

    Point toScreen(double areaX, double areaY) const { return { (areaX - x) / scale, (areaY - y) / scale }; }
    Rect toArea(const Rect& rect) const
    {
        return { x + rect.minX() * scale, y + rect.minY() * scale, rect.width() * scale, rect.height() * scale };
    }
};

} // namespace platform::ui
