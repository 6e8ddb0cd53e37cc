/*
 * Styles a text field as an outlined drop-down that refuses editing; applyOutlineColor recolours
 * it from `outlineColor`, and the rect overrides keep a right-hand strip for the chevron so text
 * never runs under it.
 */
#include "TOLVEN/parking/ReadonlyPickerTextField.h"

#include "TOLVEN/parking/ParkingColors.h"

#include "platform/ui/controls/ImageView.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/interface/ClassRegistry.h"

namespace tolven {

using namespace platform::ui;

namespace {

constexpr double placeholderOpacity = 0.45;

} // namespace

// `outlineColor` is set before configureAppearance runs, so the chevron's tint starts as the brand
// blue too.
ReadonlyPickerTextField::ReadonlyPickerTextField()
    : outlineColor(brandBlueColor())
{
    configureAppearance();
}

void ReadonlyPickerTextField::registerClass(ClassRegistry& registry)
{
    registry.registerView("ReadonlyPickerTextField", [] { return std::make_shared<ReadonlyPickerTextField>(); });
}

void ReadonlyPickerTextField::configureAppearance()
{
    setBorderStyle(TextBorderStyle::none);
    setContentVerticalAlignment(ContentVerticalAlignment::center);
    layer().setCornerRadius(12);
    layer().setBorderWidth(1);
    layer().setBorderColor(brandBlueColor());
    setTextColor(brandBlueColor());
    // No caret is drawn.
    setTintColor(Color::clear());
    setTextAlignment(TextAlignment::left);
    // Only a placeholder that already exists is coloured here; applyOutlineColor colours one set
    // later.
    if (placeholder())
        setPlaceholderColor(brandBlueColor().withAlphaComponent(placeholderOpacity));

    auto chevron = std::make_shared<ImageView>();
    if (auto symbol = Image::systemNamed("chevron.down"))
        chevron->setImage(std::make_shared<const Image>(*symbol));
    chevron->setImageName("chevron.down");
    chevron->setTintColor(outlineColor);
    chevron->setContentMode(ContentMode::center);
    chevron->setFrame({ 0, 0, iconWidth, iconWidth });
    setRightView(chevron);
    setRightViewMode(TextFieldViewMode::always);

    setAutocorrectionType(TextInputFeature::no);
    setSpellCheckingType(TextInputFeature::no);
}

void ReadonlyPickerTextField::applyOutlineColor()
{
    layer().setBorderColor(outlineColor);
    setTextColor(outlineColor);
    if (placeholder())
        setPlaceholderColor(outlineColor.withAlphaComponent(placeholderOpacity));
    // Any right view other than an ImageView is left untinted.
    if (auto* chevron = dynamic_cast<ImageView*>(rightView().get()))
        chevron->setTintColor(outlineColor);
}

Rect ReadonlyPickerTextField::rightViewRect(const Rect& bounds) const
{
    // For a 300×44 field: width 20 + 12 = 32, so the chevron strip is {268, 0, 32, 44}.
    double width = iconWidth + rightPadding;
    return { bounds.width() - width, 0, width, bounds.height() };
}

Rect ReadonlyPickerTextField::textRect(const Rect& bounds) const
{
    // Same field: 12 off the left and 32 off the right gives {12, 0, 256, 44}, which the editing
    // and placeholder rects share.
    return bounds.inset({ 0, leftPadding, 0, iconWidth + rightPadding });
}

bool ReadonlyPickerTextField::canPerformAction(const std::string&) const
{
    return false;
}

// Typed text is dropped, yet the field still becomes first responder and shows its picker.
void ReadonlyPickerTextField::insertText(const std::string&)
{
}

} // namespace tolven
