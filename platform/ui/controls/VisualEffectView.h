/*
 * Declares a view that draws a blur tinted by its style and holds its own content view; no style
 * means no blur is drawn.
 */
#pragma once

#include "platform/ui/View.h"

namespace platform::ui {

// Explicit values keep each style's number fixed.
enum class BlurEffectStyle { extraLight = 0, light = 1, dark = 2, extraDark = 3, regular = 4, prominent = 5 };

// Blurs what lies behind it; its content goes into contentView.
class VisualEffectView : public View {
public:
    explicit VisualEffectView(std::optional<BlurEffectStyle> effect = std::nullopt);
    std::string className() const override { return "VisualEffectView"; }

    std::optional<BlurEffectStyle> effect() const { return effect_; }
    void setEffect(std::optional<BlurEffectStyle> effect)
    {
        // Only a redisplay follows; the content view is unaffected.
        effect_ = effect;
        setNeedsDisplay();
    }
    View& contentView() const { return *contentView_; }
    void draw(DrawingContext& context, const Rect& bounds) const override;

private:
    std::optional<BlurEffectStyle> effect_;
    std::shared_ptr<View> contentView_;
};

} // namespace platform::ui
