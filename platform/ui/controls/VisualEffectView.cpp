/*
 * Draws a tinted blur behind a content view that resizes with the effect view; with no effect set,
 * nothing is drawn.
 */
#include "platform/ui/controls/VisualEffectView.h"

#include "platform/ui/DrawingContext.h"

namespace platform::ui {

namespace {

Color blurTint(BlurEffectStyle style)
{
    switch (style) {
    case BlurEffectStyle::extraLight: return Color::white(0.97, 0.8);
    case BlurEffectStyle::dark: return Color::white(0.11, 0.73);
    case BlurEffectStyle::extraDark: return Color::white(0.11, 0.85);
    case BlurEffectStyle::prominent: return Color::white(1, 0.82);
    case BlurEffectStyle::light:
    // light and regular share one tint; the trailing return covers a value outside the enum.
    case BlurEffectStyle::regular: return Color::white(0.97, 0.7);
    }
    return Color::white(0.97, 0.7);
}

} // namespace

VisualEffectView::VisualEffectView(std::optional<BlurEffectStyle> effect)
    : effect_(effect)
    , contentView_(std::make_shared<View>())
{
    // Flexible width and height let the content view follow the effect view's resizing.
    contentView_->setAutoresizingMask(flexibleWidth | flexibleHeight);
    addSubview(contentView_);
}

void VisualEffectView::draw(DrawingContext& context, const Rect& bounds) const
{
    if (effect_)
        context.drawBlur(bounds, blurTint(*effect_), layer().cornerRadius());
}

} // namespace platform::ui
