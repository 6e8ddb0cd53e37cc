/*
 * Declares the single-line text field, its delegate, and the enums for border, right-view
 * visibility and input features. Most setters store a value and request redisplay or relayout. The
 * input-view and input-feature setters only store, so new input views appear the next time editing
 * begins. One flag, editing_, stands for both editing and first-responder state.
 */
#pragma once

#include "platform/ui/controls/Control.h"
#include "platform/ui/controls/Label.h"

namespace platform::ui {

class TextField;

// Every method has a default, so a delegate overrides only what it needs; by default editing is
// allowed.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) { }
    virtual void textFieldDidEndEditing(TextField&) { }
};

enum class TextBorderStyle { none, line, bezel, roundedRect };
// Together with the editing state, this decides whether layoutSubviews shows the right view; never
// also frees the right view's width in textRect.
enum class TextFieldViewMode { never, whileEditing, unlessEditing, always };
enum class TextInputFeature { defaultValue, no, yes };

// One line of editable text. A tap makes it the first responder, which shows
// its input view (the keyboard's place) and accessory view at the bottom of the
// window. Subclasses override the rectangle and text-input operations.
class TextField : public Control {
public:
    TextField();
    ~TextField() override;
    std::string className() const override { return "TextField"; }
    void decodeInterfaceKeys(const InterfaceObject& spec) override;

    const std::optional<std::string>& text() const { return text_; }
    // Setting text here only redraws; it sends no editingChanged, unlike insertText and
    // deleteBackward.
    void setText(std::optional<std::string> text)
    {
        text_ = std::move(text);
        setNeedsDisplay();
    }
    const std::optional<std::string>& placeholder() const { return placeholder_; }
    void setPlaceholder(std::optional<std::string> placeholder)
    {
        placeholder_ = std::move(placeholder);
        setNeedsDisplay();
    }
    // When empty, drawing falls back to Color::placeholderText().
    std::optional<Color> placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(std::optional<Color> color)
    {
        placeholderColor_ = color;
        setNeedsDisplay();
    }
    const Font& font() const { return font_; }
    void setFont(const Font& font)
    {
        font_ = font;
        setNeedsDisplay();
    }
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
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle style)
    {
        borderStyle_ = style;
        setNeedsDisplay();
    }
    TextInputFeature autocorrectionType() const { return autocorrection_; }
    void setAutocorrectionType(TextInputFeature type) { autocorrection_ = type; }
    TextInputFeature spellCheckingType() const { return spellChecking_; }
    void setSpellCheckingType(TextInputFeature type) { spellChecking_ = type; }

    const std::shared_ptr<View>& rightView() const { return rightView_; }
    // Adds the view as a subview, detaching any earlier one.
    void setRightView(std::shared_ptr<View> view);
    TextFieldViewMode rightViewMode() const { return rightViewMode_; }
    // Triggers relayout, since layoutSubviews hides or shows the right view by mode.
    void setRightViewMode(TextFieldViewMode mode)
    {
        rightViewMode_ = mode;
        setNeedsLayout();
    }
    const std::shared_ptr<View>& inputView() const { return inputView_; }
    // The view is only stored here; it is placed in the window at the next becomeFirstResponder,
    // not while already editing.
    void setInputView(std::shared_ptr<View> view) { inputView_ = std::move(view); }
    const std::shared_ptr<View>& inputAccessoryView() const { return inputAccessoryView_; }
    void setInputAccessoryView(std::shared_ptr<View> view) { inputAccessoryView_ = std::move(view); }

    // The delegate is held weakly: the field neither keeps it alive nor fails once it is gone.
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

    // Asks the delegate first; false when it refuses or the field is in no window.
    bool becomeFirstResponder();
    bool resignFirstResponder();
    // Reports editing_ rather than asking the window.
    bool isFirstResponder() const { return editing_; }
    bool isEditing() const { return editing_; }
    // Ends editing here: resigns first responder.
    bool endEditing(bool force);

    // The platform's rectangle operations, in the field's coordinates.
    virtual Rect textRect(const Rect& bounds) const;
    // Both default to textRect; override them to give editing or the placeholder a different area.
    virtual Rect editingRect(const Rect& bounds) const { return textRect(bounds); }
    virtual Rect placeholderRect(const Rect& bounds) const { return textRect(bounds); }
    virtual Rect rightViewRect(const Rect& bounds) const;
    // The text-input operations behind typing, the caret and the edit menu.
    virtual bool canPerformAction(const std::string& action) const;
    virtual Rect caretRect() const;
    // Empty by default, since the base field keeps no selection.
    virtual std::vector<Rect> selectionRects() const { return {}; }
    virtual void insertText(const std::string& text);
    virtual void deleteBackward();

    void layoutSubviews() override;
    std::optional<std::string> displayedText() const override;
    void draw(DrawingContext& context, const Rect& bounds) const override;

protected:
    // A tap starts editing; a refusal by the delegate is ignored here.
    void tapped() override { becomeFirstResponder(); }

private:
    void showInputViews(bool show);

    // Absent and empty text both count as no text for drawing and for editing actions.
    std::optional<std::string> text_;
    std::optional<std::string> placeholder_;
    std::optional<Color> placeholderColor_;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::label();
    TextAlignment alignment_ = TextAlignment::natural;
    TextBorderStyle borderStyle_ = TextBorderStyle::none;
    TextInputFeature autocorrection_ = TextInputFeature::defaultValue;
    TextInputFeature spellChecking_ = TextInputFeature::defaultValue;
    std::shared_ptr<View> rightView_;
    // The default is never, so a right view starts hidden once layout runs.
    TextFieldViewMode rightViewMode_ = TextFieldViewMode::never;
    std::shared_ptr<View> inputView_;
    std::shared_ptr<View> inputAccessoryView_;
    std::weak_ptr<TextFieldDelegate> delegate_;
    bool editing_ = false;
};

} // namespace platform::ui
