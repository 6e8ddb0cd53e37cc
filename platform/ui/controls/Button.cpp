/*
 * Button keeps separate maps, keyed by control-state bitmask, for the title, the title color, the
 * background image and the image. lookup resolves any state against these maps. The title and its
 * color go into a centred label subview whenever they or the enabled or selected state change.
 * Both images are painted in draw.
 */
#include "platform/ui/controls/Button.h"

#include "platform/ui/DrawingContext.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/interface/InterfaceValues.h"

namespace platform::ui {

Button::Button()
    : titleLabel_(std::make_shared<Label>())
{
    titleLabel_->setTextAlignment(TextAlignment::center);
    titleLabel_->setFont(Font::systemFont(15));
    addSubview(titleLabel_);
    setAccessibilityElement(true);
    setAccessibilityTraits(accessibilityTraitButton);
}

// lookup tries the exact state, then each set bit alone (disabled, then selected, then
// highlighted), then normal. For selected plus highlighted with only a selected entry, the exact
// match misses, the disabled bit is unset and skipped, and selected matches.
template<typename T> std::optional<T> Button::lookup(const std::map<unsigned, T>& table, unsigned state)
{
    if (auto it = table.find(state); it != table.end())
        return it->second;
    // Selected-and-highlighted and the like fall back to their plainer states.
    for (unsigned bit : { controlStateDisabled, controlStateSelected, controlStateHighlighted }) {
        if (auto it = table.find(state & bit); (state & bit) && it != table.end())
            return it->second;
    }
    if (auto it = table.find(controlStateNormal); it != table.end())
        return it->second;
    return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, unsigned state)
{
    // A nullopt title is stored as an entry, so that state shows no title rather than falling back
    // to normal's.
    titles_[state] = std::move(title);
    refreshTitle();
}

std::optional<std::string> Button::title(unsigned state) const
{
    auto found = lookup(titles_, state);
    return found ? *found : std::nullopt;
}

void Button::setTitleColor(std::optional<Color> color, unsigned state)
{
    if (color)
        titleColors_[state] = *color;
    else
        titleColors_.erase(state);
    refreshTitle();
}

Color Button::titleColor(unsigned state) const
{
    return lookup(titleColors_, state).value_or(tintColor());
}

void Button::setBackgroundImage(std::shared_ptr<const Image> image, unsigned state)
{
    // A null image is stored too, so it hides the fallback image for that state.
    backgroundImages_[state] = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<const Image> Button::backgroundImage(unsigned state) const
{
    return lookup(backgroundImages_, state).value_or(nullptr);
}

void Button::setImage(std::shared_ptr<const Image> image, unsigned state)
{
    images_[state] = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<const Image> Button::image(unsigned state) const
{
    return lookup(images_, state).value_or(nullptr);
}

void Button::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    // A state change can change the title and its color, so both are pushed to the label again.
    refreshTitle();
}

void Button::setSelected(bool selected)
{
    Control::setSelected(selected);
    refreshTitle();
}

void Button::refreshTitle()
{
    titleLabel_->setText(currentTitle());
    titleLabel_->setTextColor(currentTitleColor());
    // A new title can change the size the button needs.
    invalidateIntrinsicContentSize();
}

Size Button::intrinsicContentSize() const
{
    // The height is floored at 18. With insets of 12 left and right and 6 top and bottom, a 40×14
    // label gives 64×30.
    Size text = titleLabel_->intrinsicContentSize();
    return { text.width + contentInsets_.left + contentInsets_.right,
        std::max(text.height, 18.0) + contentInsets_.top + contentInsets_.bottom };
}

void Button::draw(DrawingContext& context, const Rect& bounds) const
{
    // Both images are drawn at half alpha only when the button is disabled and
    // adjustsImageWhenDisabled is on.
    const bool dimmed = !isEnabled() && adjustsImageWhenDisabled_;
    auto drawImage = [&](const Image& image, const Rect& place) {
        if (dimmed)
            context.drawWithAlpha(0.5, [&] { context.drawImage(image, place, templateTint(image)); });
        else
            context.drawImage(image, place, templateTint(image));
    };
    if (auto background = currentBackgroundImage())
        drawImage(*background, bounds);
    // The background fills the bounds. The image is placed with ContentMode::center inside the
    // inset bounds.
    if (auto shown = image(state()))
        drawImage(*shown, placeContent(shown->size(), bounds.inset(contentInsets_), ContentMode::center));
}

void Button::layoutSubviews()
{
    titleLabel_->setFrame(bounds().inset(contentInsets_));
}

void Button::decodeInterfaceKeys(const InterfaceObject& spec)
{
    Control::decodeInterfaceKeys(spec);
    // Interface keys set only the normal state. The title color is applied only when its key is
    // present, because setting nullopt would erase the existing normal color.
    if (auto title = spec.string("title"))
        setTitle(*title);
    if (spec.has("titleColor"))
        setTitleColor(decodeColor(spec, "titleColor"));
    if (auto font = decodeFont(spec))
        titleLabel().setFont(*font);
}

} // namespace platform::ui
