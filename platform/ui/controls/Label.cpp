/*
 * Measures and draws optional text with its font and line limits. A change that alters the size
 * invalidates the intrinsic size. Measuring rounds up to whole points and passes the width only
 * when more than one line is allowed. Drawing dims the colour when the label is disabled.
 */
#include "platform/ui/controls/Label.h"

#include "platform/ui/DrawingContext.h"
#include "platform/ui/interface/InterfaceValues.h"

#include <cmath>
#include <limits>

namespace platform::ui {

Label::Label()
{
    setUserInteractionEnabled(false);
    setAccessibilityElement(true);
    setAccessibilityTraits(accessibilityTraitStaticText);
    setContentHuggingPriority(251, LayoutAxis::horizontal);
    setContentHuggingPriority(251, LayoutAxis::vertical);
}

void Label::setText(std::optional<std::string> text)
{
    // An equal value changes nothing, and that includes two absent texts, so no layout is
    // requested.
    if (text == text_)
        return;
    text_ = std::move(text);
    invalidateIntrinsicContentSize();
}

void Label::setFont(const Font& font)
{
    font_ = font;
    invalidateIntrinsicContentSize();
}

void Label::setNumberOfLines(int lines)
{
    lines_ = lines;
    invalidateIntrinsicContentSize();
}

Size Label::measure(double widthLimit) const
{
    TextOptions options {
        .widthLimit = widthLimit,
        .numberOfLines = lines_,
        .lineBreakMode = lineBreak_,
        .alignment = alignment_,
    };
    // Whole points, so that layout never cuts the last pixel of a glyph.
    Size size = measureText(text_.value_or(""), font_, options).size;
    return { std::ceil(size.width), std::ceil(size.height) };
}

Size Label::intrinsicContentSize() const
{
    // The width comes from the current bounds, so a multi-line label's intrinsic height follows
    // the width it was last laid out at.
    return intrinsicContentSizeForWidth(bounds().width());
}

Size Label::intrinsicContentSizeForWidth(double width) const
{
    // Only a one-line label ignores the width and passes a limit of 0. With 0 or 3 lines and a
    // width of 120, the limit is 120.
    return measure(lines_ == 1 ? 0 : width);
}

Size Label::sizeThatFits(Size size) const
{
    return intrinsicContentSizeForWidth(size.width);
}

void Label::draw(DrawingContext& context, const Rect& bounds) const
{
    if (!text_)
        return;
    // Unlike measuring, drawing passes the shrink-to-fit setting and its minimum scale, and leaves
    // the width to the bounds.
    const TextOptions options {
        .numberOfLines = lines_,
        .lineBreakMode = lineBreak_,
        .alignment = alignment_,
        .adjustsFontSizeToFitWidth = shrinks_,
        .minimumScaleFactor = minimumScale_,
    };
    // Disabled text keeps its colour at half its alpha: an alpha of 0.8 draws at 0.4.
    const Color color = enabled_ ? textColor_ : textColor_.withAlphaComponent(textColor_.alpha / 2);
    context.drawText(*text_, font_, color, options, bounds);
}

void Label::decodeInterfaceKeys(const InterfaceObject& spec)
{
    View::decodeInterfaceKeys(spec);
    if (auto text = spec.string("text"))
        setText(*text);
    if (auto font = decodeFont(spec))
        setFont(*font);
    if (auto color = decodeColor(spec, "textColor"))
        setTextColor(*color);
    if (auto alignment = decodeTextAlignment(spec))
        setTextAlignment(*alignment);
    if (auto lines = spec.integer("numberOfLines", 0, std::numeric_limits<int>::max()))
        setNumberOfLines(*lines);
}

} // namespace platform::ui
