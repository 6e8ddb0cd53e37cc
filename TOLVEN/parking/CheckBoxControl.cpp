/*
 * Implements the check box control. Construction adds the image view and draws the off state, and
 * the first superview brings the size constraints. Every state change, from code or from a tap,
 * goes through updateAppearance, which picks the symbol and the spoken value.
 */
#include "TOLVEN/parking/CheckBoxControl.h"

#include "platform/ui/graphics/Image.h"
#include "platform/ui/interface/ClassRegistry.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace tolven {

using namespace platform::ui;

CheckBoxControl::CheckBoxControl()
    : imageView(std::make_shared<ImageView>())
{
    setupCheckBox();
}

void CheckBoxControl::registerClass(ClassRegistry& registry)
{
    registry.registerView("CheckBoxControl", [] { return std::make_shared<CheckBoxControl>(); });
}

void CheckBoxControl::setupCheckBox()
{
    setAccessibilityElement(true);
    setAccessibilityTraits(accessibilityTraitButton);
    imageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(imageView);
    setTranslatesAutoresizingMaskIntoConstraints(false);
    updateAppearance();
}

void CheckBoxControl::didMoveToSuperview()
{
    Control::didMoveToSuperview();
    // Constraints are made once only: later moves to other superviews keep the first set, and a
    // move to no superview adds nothing.
    if (constrained_ || !superview())
        return;
    constrained_ = true;
    LayoutConstraint::activate({ imageView->topAnchor().constraintEqualTo(topAnchor()),
        imageView->leadingAnchor().constraintEqualTo(leadingAnchor()),
        imageView->trailingAnchor().constraintEqualTo(trailingAnchor()),
        imageView->bottomAnchor().constraintEqualTo(bottomAnchor()), widthAnchor().constraintEqualToConstant(28),
        heightAnchor().constraintEqualTo(widthAnchor()) });
}

void CheckBoxControl::setIsOn(bool on)
{
    isOn_ = on;
    updateAppearance();
}

void CheckBoxControl::toggle()
{
    isOn_ = !isOn_;
    updateAppearance();
    // The event goes out after the new look is drawn, so a listener that reads isOn sees the
    // flipped value.
    sendActions(ControlEvent::valueChanged);
}

void CheckBoxControl::updateAppearance()
{
    const char* symbol = isOn_ ? "checkmark.square.fill" : "square";
    imageView->setContentMode(ContentMode::scaleAspectFit);
    auto image = Image::systemNamed(symbol, 18);
    // A missing system symbol leaves the view empty, while its image name still records the state.
    imageView->setImage(image ? std::make_shared<const Image>(*image) : nullptr);
    imageView->setImageName(symbol);
    setAccessibilityLabel("전체 선택");
    setAccessibilityValue(isOn_ ? "선택됨" : "선택 안 됨");
}

} // namespace tolven
