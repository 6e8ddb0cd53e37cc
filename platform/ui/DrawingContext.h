#pragma once

#include "platform/ui/AttributedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/graphics/TextMeasurement.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::ui {

class Image;

struct GradientStop {
    double location;
    Color color;
};

// What a view or a layer draws with. The renderer hands one to each view in
// tree order, set up in the view's bounds coordinates; a GTK window or a
// picture implements it, so the toolkit's views never see the drawing library.
// Rectangles are in points of the current coordinate space, and every call
// leaves the context as it found it.
class DrawingContext {
public:
    virtual ~DrawingContext() = default;

    // Pixels per point of what is being drawn: a hairline is 1 / scale() points.
    virtual double scale() const = 0;

    virtual void fillRectangle(const Rect& rect, const Color& color, double cornerRadius = 0) = 0;
    // A border inside the rectangle's edge, as a layer draws its border.
    virtual void strokeInsideRectangle(const Rect& rect, const Color& color, double width, double cornerRadius = 0) = 0;
    // `image` stretched into `destination`; with a tint, as a mask in that
    // colour. A resizable image keeps its cap insets unstretched.
    virtual void drawImage(const Image& image, const Rect& destination, const std::optional<Color>& tint = std::nullopt)
        = 0;
    // Lays out `text` to the width of `rect` and draws it centred vertically, as a label does.
    virtual void drawText(
        std::string_view text, const Font& font, const Color& color, const TextOptions& options, const Rect& rect)
        = 0;
    // Paragraphs from the top of `rect`, lines broken at its width; what a
    // run leaves unset comes from `defaults` (which sets a font and a colour).
    virtual void drawAttributedText(const AttributedString& text, const TextAttributes& defaults, const Rect& rect) = 0;
    // Between two points given in the unit square of `rect`.
    virtual void drawLinearGradient(
        const Rect& rect, const std::vector<GradientStop>& stops, Point start, Point end, double cornerRadius = 0)
        = 0;
    // Blurs what has been drawn under `rect` so far and lays `tint` over it.
    virtual void drawBlur(const Rect& rect, const Color& tint, double cornerRadius = 0) = 0;
    // What `draw` draws, composed as one at `alpha` (a disabled control's dimming).
    virtual void drawWithAlpha(double alpha, const std::function<void()>& draw) = 0;
};

} // namespace platform::ui
