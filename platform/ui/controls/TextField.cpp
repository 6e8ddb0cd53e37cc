/*
 * Implements the single-line text field: editing, input-view placement, geometry, drawing and
 * input at the end of the text. becomeFirstResponder asks the delegate, resigns any other editing
 * TextField, registers this field with the window and shows the input views; resignFirstResponder
 * reverses these steps. layoutSubviews and draw both go through the rectangle methods, so
 * overriding textRect, editingRect, placeholderRect or rightViewRect moves layout and drawing
 * together.
 */
#include "platform/ui/controls/TextField.h"

#include "platform/ui/DrawingContext.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/interface/InterfaceValues.h"

namespace platform::ui {

TextField::TextField()
{
    setAccessibilityElement(true);
}

// The input views are subviews of the window, so without this they would stay on screen after the
// field is gone.
TextField::~TextField()
{
    if (inputView_)
        inputView_->removeFromSuperview();
    if (inputAccessoryView_)
        inputAccessoryView_->removeFromSuperview();
}

// The old right view leaves the field before the new one is added; passing null just removes it.
void TextField::setRightView(std::shared_ptr<View> view)
{
    if (rightView_)
        rightView_->removeFromSuperview();
    rightView_ = std::move(view);
    if (rightView_)
        addSubview(rightView_);
    setNeedsLayout();
}

bool TextField::becomeFirstResponder()
{
    // A field that is already editing succeeds without asking the delegate or sending events
    // again.
    if (editing_)
        return true;
    Window* w = window();
    if (!w)
        return false;
    if (auto d = delegate_.lock(); d && !d->textFieldShouldBeginEditing(*this))
        return false;
    // Only another TextField is resigned here, which also takes its input views down before this
    // field's go up.
    if (View* current = w->firstResponder())
        if (auto* field = dynamic_cast<TextField*>(current); field && field != this)
            field->resignFirstResponder();
    // The state is set before the delegate call and editingDidBegin, so their handlers see
    // isEditing() as true.
    editing_ = true;
    w->setFirstResponder(this);
    showInputViews(true);
    setNeedsLayout();
    if (auto d = delegate_.lock())
        d->textFieldDidBeginEditing(*this);
    sendActions(ControlEvent::editingDidBegin);
    return true;
}

bool TextField::resignFirstResponder()
{
    if (!editing_)
        return true;
    editing_ = false;
    // The window's first responder is cleared only while it still points at this field, so a newer
    // responder survives.
    if (Window* w = window(); w && w->firstResponder() == this)
        w->setFirstResponder(nullptr);
    showInputViews(false);
    setNeedsLayout();
    if (auto d = delegate_.lock())
        d->textFieldDidEndEditing(*this);
    sendActions(ControlEvent::editingDidEnd);
    return true;
}

bool TextField::endEditing(bool)
{
    return resignFirstResponder();
}

void TextField::showInputViews(bool show)
{
    Window* w = window();
    for (auto* view : { &inputView_, &inputAccessoryView_ }) {
        if (*view && !show)
            (*view)->removeFromSuperview();
    }
    if (!show || !w)
        return;
    // Views stack up from the window's bottom edge. With a window height of 844, an input view
    // with no intrinsic height and a safe-area bottom of 34, the input view is 250 high at y 594;
    // an accessory with zero frame height then gets 44 at y 550.
    double bottom = w->bounds().height();
    if (inputView_) {
        double height = inputView_->intrinsicContentSize().height > 0 ? inputView_->intrinsicContentSize().height : 216;
        height += Screen::main().safeAreaInsets().bottom;
        bottom -= height;
        inputView_->setFrame({ 0, bottom, w->bounds().width(), height });
        w->addSubview(inputView_);
    }
    if (inputAccessoryView_) {
        double height = inputAccessoryView_->frame().height() > 0 ? inputAccessoryView_->frame().height() : 44;
        inputAccessoryView_->setFrame({ 0, bottom - height, w->bounds().width(), height });
        w->addSubview(inputAccessoryView_);
    }
}

Rect TextField::rightViewRect(const Rect& bounds) const
{
    if (!rightView_)
        return {};
    Size size = rightView_->bounds().size;
    // Flush right and centred vertically at the right view's current size: bounds of 200×40 and a
    // 24×24 view give (176, 8, 24, 24).
    return { bounds.maxX() - size.width, bounds.minY() + (bounds.height() - size.height) / 2, size.width, size.height };
}

Rect TextField::textRect(const Rect& bounds) const
{
    double inset = borderStyle_ == TextBorderStyle::none ? 0 : 7;
    Rect rect = bounds.inset({ 0, inset, 0, inset });
    // The right view's width is reserved whenever its mode is not never, even while layoutSubviews
    // has the view hidden.
    if (rightView_ && rightViewMode_ != TextFieldViewMode::never)
        rect.size.width -= rightViewRect(bounds).width();
    return rect;
}

bool TextField::canPerformAction(const std::string& action) const
{
    bool hasText = text_ && !text_->empty();
    // Copying or selecting needs non-empty text; paste is always offered; any other action gets
    // false.
    if (action == "copy" || action == "cut" || action == "select" || action == "selectAll")
        return hasText;
    return action == "paste";
}

Rect TextField::caretRect() const
{
    Rect text = textRect(bounds());
    // The caret sits at the text rectangle's left edge, 2 wide and 4 in from the top and bottom,
    // with its height never negative.
    return { text.minX(), text.minY() + 4, 2, std::max(0.0, text.height() - 8) };
}

void TextField::insertText(const std::string& text)
{
    text_ = text_.value_or("") + text;
    setNeedsDisplay();
    sendActions(ControlEvent::editingChanged);
}

void TextField::deleteBackward()
{
    if (!text_ || text_->empty())
        return;
    // Remove one whole UTF-8 character.
    std::size_t end = text_->size() - 1;
    // Step back over continuation bytes (10xxxxxx) to the lead byte. For "aé", bytes 61 C3 A9, end
    // goes from 2 to 1 and erase leaves "a".
    while (end > 0 && (static_cast<unsigned char>((*text_)[end]) & 0xC0) == 0x80)
        --end;
    text_->erase(end);
    setNeedsDisplay();
    sendActions(ControlEvent::editingChanged);
}

void TextField::layoutSubviews()
{
    if (!rightView_)
        return;
    bool shown = rightViewMode_ == TextFieldViewMode::always
        || (rightViewMode_ == TextFieldViewMode::whileEditing && editing_)
        || (rightViewMode_ == TextFieldViewMode::unlessEditing && !editing_);
    // The frame is set even while the view is hidden, so it is already right when the mode shows
    // it.
    rightView_->setHidden(!shown);
    rightView_->setFrame(rightViewRect(bounds()));
}

std::optional<std::string> TextField::displayedText() const
{
    if (text_ && !text_->empty())
        return text_;
    return placeholder_;
}

void TextField::draw(DrawingContext& context, const Rect& bounds) const
{
    switch (borderStyle_) {
    case TextBorderStyle::none: break;
    case TextBorderStyle::line: context.strokeInsideRectangle(bounds, Color::black(), 1); break;
    case TextBorderStyle::bezel: context.strokeInsideRectangle(bounds, Color::gray(), 1); break;
    case TextBorderStyle::roundedRect:
        context.fillRectangle(bounds, Color::white(), 5);
        context.strokeInsideRectangle(bounds, Color::systemGray4(), 0.5, 5);
        break;
    }
    const TextOptions options { .alignment = alignment_ };
    // Text draws in editingRect while editing; the placeholder draws only when the text is empty
    // or absent.
    if (text_ && !text_->empty())
        context.drawText(*text_, font_, textColor_, options, editing_ ? editingRect(bounds) : textRect(bounds));
    else if (placeholder_)
        context.drawText(*placeholder_, font_, placeholderColor_.value_or(Color::placeholderText()), options,
            placeholderRect(bounds));
    if (editing_)
        context.fillRectangle(caretRect(), tintColor());
}

void TextField::decodeInterfaceKeys(const InterfaceObject& spec)
{
    // Base keys are decoded first; keys absent from the spec leave the current values untouched.
    Control::decodeInterfaceKeys(spec);
    if (auto text = spec.string("text"))
        setText(*text);
    if (auto placeholder = spec.string("placeholder"))
        setPlaceholder(*placeholder);
    if (auto font = decodeFont(spec))
        setFont(*font);
}

} // namespace platform::ui
