/*
 * Declares a DrawingContext over a Cairo context it neither creates nor destroys, with a scale
 * fixed when it is built; the drawing members are defined in the matching source file as calls
 * into the Painter's routines.
 */
#pragma once

#include "platform/ui/DrawingContext.h"

#include <cairo.h>

namespace platform::ui {

// The drawing context of pictures: each call is one of the Painter's steps on
// a Cairo context whose user space is in points.
class CairoDrawingContext final : public DrawingContext {
public:
    // No reference is taken on `cr`, so it must stay valid for as long as this object is used.
    CairoDrawingContext(cairo_t* cr, double scale)
        : cr_(cr)
        , scale_(scale)
    {
    }

    // Only reports the value given to the constructor; nothing here applies it to the Cairo
    // transform.
    double scale() const override { return scale_; }
    void fillRectangle(const Rect& rect, const Color& color, double cornerRadius) override;
    void strokeInsideRectangle(const Rect& rect, const Color& color, double width, double cornerRadius) override;
    void drawImage(const Image& image, const Rect& destination, const std::optional<Color>& tint) override;
    void drawText(std::string_view text, const Font& font, const Color& color, const TextOptions& options,
        const Rect& rect) override;
    void drawAttributedText(const AttributedString& text, const TextAttributes& defaults, const Rect& rect) override;
    void drawLinearGradient(
        const Rect& rect, const std::vector<GradientStop>& stops, Point start, Point end, double cornerRadius) override;
    void drawBlur(const Rect& rect, const Color& tint, double cornerRadius) override;
    void drawWithAlpha(double alpha, const std::function<void()>& draw) override;

private:
    // Not owned: the destructor leaves it alone.
    cairo_t* cr_;
    double scale_;
};

} // namespace platform::ui
