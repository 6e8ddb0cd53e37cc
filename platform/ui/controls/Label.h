/*
 * Declares the label's text and appearance settings and their defaults. The inline setters only
 * ask for a redraw. Text, font and line count go through setters that also invalidate the
 * intrinsic size. Every size query ends in intrinsicContentSizeForWidth, so layout can ask for the
 * height at any proposed width.
 */
#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/View.h"
#include "platform/ui/graphics/TextMeasurement.h"

namespace platform::ui {

// Read-only text. Its intrinsic size is its measured text; with more than one
// line allowed it wraps at its current width, or while its width is being
// solved at the width offered.
class Label : public View {
public:
    Label();
    std::string className() const override { return "Label"; }
    void decodeInterfaceKeys(const InterfaceObject& spec) override;

    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text);
    const Font& font() const { return font_; }
    void setFont(const Font& font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color)
    {
        textColor_ = color;
        setNeedsDisplay();
    }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment)
    {
        alignment_ = alignment;
        setNeedsDisplay();
    }
    // 0 means as many lines as the text needs.
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return lineBreak_; }
    void setLineBreakMode(LineBreakMode mode)
    {
        lineBreak_ = mode;
        setNeedsDisplay();
    }
    bool adjustsFontSizeToFitWidth() const { return shrinks_; }
    void setAdjustsFontSizeToFitWidth(bool shrinks)
    {
        shrinks_ = shrinks;
        setNeedsDisplay();
    }
    double minimumScaleFactor() const { return minimumScale_; }
    void setMinimumScaleFactor(double scale)
    {
        minimumScale_ = scale;
        setNeedsDisplay();
    }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled)
    {
        enabled_ = enabled;
        setNeedsDisplay();
    }

    Size intrinsicContentSize() const override;
    Size intrinsicContentSizeForWidth(double width) const override;
    // The offered height is ignored; only the offered width reaches the measurement.
    Size sizeThatFits(Size size) const override;
    std::optional<std::string> displayedText() const override { return text_; }
    void draw(DrawingContext& context, const Rect& bounds) const override;

private:
    // Shared by every size query; returns the text's size rounded up to whole points.
    Size measure(double widthLimit) const;

    // Absent text draws nothing and measures as an empty string.
    std::optional<std::string> text_;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::label();
    TextAlignment alignment_ = TextAlignment::natural;
    // One line by default, so a new label measures without wrapping.
    int lines_ = 1;
    LineBreakMode lineBreak_ = LineBreakMode::byTruncatingTail;
    // Shrink-to-fit is off by default, and the minimum scale reaches only drawing, never
    // measuring.
    bool shrinks_ = false;
    double minimumScale_ = 0;
    // The label keeps its own enabled flag, which only dims the drawn text; user interaction is
    // switched off in the constructor.
    bool enabled_ = true;
};

} // namespace platform::ui
