/*
 * Forwards each drawing call to the free painting function of the same purpose, passing the held
 * Cairo context, so this class adds no painting logic of its own except the group compositing in
 * drawWithAlpha.
 */
#include "platform/ui/render/CairoDrawingContext.h"

#include "platform/ui/render/Painter.h"

namespace platform::ui {

void CairoDrawingContext::fillRectangle(const Rect& rect, const Color& color, double cornerRadius)
{
    // The qualified name reaches the free function; unqualified lookup would find this member
    // first and call itself.
    platform::ui::fillRectangle(cr_, rect, color, cornerRadius);
}

void CairoDrawingContext::strokeInsideRectangle(const Rect& rect, const Color& color, double width, double cornerRadius)
{
    // Qualified for the same reason: the member shares the free function's name.
    platform::ui::strokeInsideRectangle(cr_, rect, color, width, cornerRadius);
}

void CairoDrawingContext::drawImage(const Image& image, const Rect& destination, const std::optional<Color>& tint)
{
    paintImage(cr_, image, destination, tint);
}

void CairoDrawingContext::drawText(
    std::string_view text, const Font& font, const Color& color, const TextOptions& options, const Rect& rect)
{
    paintText(cr_, text, font, color, options, rect);
}

void CairoDrawingContext::drawAttributedText(
    const AttributedString& text, const TextAttributes& defaults, const Rect& rect)
{
    paintAttributedText(cr_, text, defaults, rect);
}

void CairoDrawingContext::drawLinearGradient(
    const Rect& rect, const std::vector<GradientStop>& stops, Point start, Point end, double cornerRadius)
{
    paintLinearGradient(cr_, rect, stops, start, end, cornerRadius);
}

void CairoDrawingContext::drawBlur(const Rect& rect, const Color& tint, double cornerRadius)
{
    paintBlur(cr_, rect, tint, cornerRadius);
}

void CairoDrawingContext::drawWithAlpha(double alpha, const std::function<void()>& draw)
{
    // At full opacity there is nothing to blend, so the steps draw straight onto the target and
    // skip the offscreen group.
    if (alpha >= 1) {
        draw();
        return;
    }
    // Drawn into a temporary group and then painted once with the alpha, so overlapping steps
    // inside `draw` don't show through each other as they would if each took the alpha separately.
    cairo_push_group(cr_);
    draw();
    cairo_pop_group_to_source(cr_);
    cairo_paint_with_alpha(cr_, alpha);
}

} // namespace platform::ui
