#pragma once

#include "platform/ui/AttributedString.h"
#include "platform/ui/Font.h"
#include "platform/ui/controls/ScrollView.h"

namespace platform::ui {

// What a text view tells its delegate: its scrolling, for now.
class TextViewDelegate : public ScrollViewDelegate { };

// Scrollable text of many paragraphs, plain or attributed. The text is laid
// out to the view's width less its container inset; its height is the
// content size, so the view scrolls through what does not fit.
class TextView : public ScrollView {
public:
    // The space on each side of a line inside the text container.
    static constexpr double lineFragmentPadding = 5;

    TextView();
    std::string className() const override { return "TextView"; }
    void decodeInterfaceKeys(const InterfaceObject& spec) override;

    // The plain characters of the text. Setting them gives the whole text the
    // view's font and colour.
    const std::string& text() const { return text_.string(); }
    void setText(std::string text);
    const AttributedString& attributedText() const { return text_; }
    // What a run leaves unset, the view's font, colour and alignment decide.
    void setAttributedText(AttributedString text);
    // Font and colour apply to the whole text, as on the phone.
    const Font& font() const { return font_; }
    void setFont(const Font& font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    EdgeInsets textContainerInset() const { return inset_; }
    void setTextContainerInset(const EdgeInsets& inset);

    std::optional<std::string> displayedText() const override { return text_.string(); }

    void layoutSubviews() override;
    void draw(DrawingContext& context, const Rect& bounds) const override;

private:
    TextAttributes defaults() const;
    // Where the text's lines go, in content coordinates.
    Rect textRect() const;

    AttributedString text_;
    Font font_ = Font::systemFont(12);
    Color textColor_ = Color::label();
    TextAlignment alignment_ = TextAlignment::natural;
    bool editable_ = true;
    EdgeInsets inset_ { 8, 0, 8, 0 };
};

} // namespace platform::ui
