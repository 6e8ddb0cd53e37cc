/*
 * Keeps the text as one attributed string. setText, setFont and setTextColor stamp the view's font
 * and colour over the whole string, while alignment enters only through defaults() when measuring
 * and drawing. layoutSubviews sizes the content to the measured text, and textRect takes its
 * height from that content size.
 */
#include "platform/ui/controls/TextView.h"

#include "platform/ui/DrawingContext.h"
#include "platform/ui/interface/InterfaceValues.h"

namespace platform::ui {

TextView::TextView()
{
    setAccessibilityElement(true);
}

void TextView::setText(std::string text)
{
    text_ = AttributedString(std::move(text), { .font = font_, .foregroundColor = textColor_ });
    setNeedsLayout();
}

void TextView::setAttributedText(AttributedString text)
{
    text_ = std::move(text);
    setNeedsLayout();
}

void TextView::setFont(const Font& font)
{
    font_ = font;
    // Applied over the full range, replacing any per-run fonts set earlier.
    text_.addAttributes({ .font = font }, 0, text_.length());
    setNeedsLayout();
}

void TextView::setTextColor(Color color)
{
    textColor_ = color;
    text_.addAttributes({ .foregroundColor = color }, 0, text_.length());
    // Colour does not change the text's size, so only a redisplay is needed.
    setNeedsDisplay();
}

void TextView::setTextAlignment(TextAlignment alignment)
{
    alignment_ = alignment;
    setNeedsLayout();
}

void TextView::setTextContainerInset(const EdgeInsets& inset)
{
    inset_ = inset;
    setNeedsLayout();
}

TextAttributes TextView::defaults() const
{
    return {
        .font = font_, .foregroundColor = textColor_, .paragraphStyle = ParagraphStyle { .alignment = alignment_ }
    };
}

Rect TextView::textRect() const
{
    // A width of 320 with zero side insets gives x 5 and width 310; the height is the measured
    // text height once layoutSubviews has run.
    const double width = bounds().width() - inset_.left - inset_.right - 2 * lineFragmentPadding;
    return { inset_.left + lineFragmentPadding, inset_.top, std::max(0.0, width),
        contentSize().height - inset_.top - inset_.bottom };
}

void TextView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    const double width = textRect().width();
    // Empty text or no room gives height 0, leaving only the default insets' 16 points.
    const double height = text_.empty() || width <= 0 ? 0 : measureAttributedText(text_, defaults(), width).height;
    setContentSize({ bounds().width(), inset_.top + height + inset_.bottom });
}

void TextView::draw(DrawingContext& context, const Rect&) const
{
    context.drawAttributedText(text_, defaults(), textRect());
}

void TextView::decodeInterfaceKeys(const InterfaceObject& spec)
{
    ScrollView::decodeInterfaceKeys(spec);
    if (auto text = spec.string("text"))
        setText(*text);
    if (auto font = decodeFont(spec))
        setFont(*font);
}

} // namespace platform::ui
