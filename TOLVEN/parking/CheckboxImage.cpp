/*
 * Helpers for check boxes made from plain views. makeCheckBox turns a view into a tappable holder
 * for an image view, and showCheckbox sets that image view to the checked or unchecked asset
 * whenever the owner's state changes.
 */
#include "TOLVEN/parking/CheckboxImage.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace tolven {

using namespace platform::ui;

void showCheckbox(const std::shared_ptr<ImageView>& view, bool checked)
{
    if (!view)
        return;
    const char* name = checked ? "checkbox-checked" : "checkbox";
    auto image = Image::named(name);
    // An asset that is not found clears the image but still records the name.
    view->setImage(image ? std::make_shared<const Image>(*image) : nullptr);
    view->setImageName(name);
}

std::shared_ptr<ImageView> makeCheckBox(View& box, std::function<void()> tapped)
{
    box.setUserInteractionEnabled(true);
    // The callback is moved into the recognizer's handler; interaction is switched on first so
    // that the box receives taps at all.
    box.addGestureRecognizer(
        std::make_shared<TapGestureRecognizer>([tapped = std::move(tapped)](TapGestureRecognizer&) { tapped(); }));
    auto imageView = std::make_shared<ImageView>();
    imageView->setContentMode(ContentMode::scaleAspectFit);
    imageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    box.addSubview(imageView);
    LayoutConstraint::activate({ imageView->topAnchor().constraintEqualTo(box.topAnchor()),
        imageView->leadingAnchor().constraintEqualTo(box.leadingAnchor()),
        imageView->trailingAnchor().constraintEqualTo(box.trailingAnchor()),
        imageView->bottomAnchor().constraintEqualTo(box.bottomAnchor()) });
    return imageView;
}

} // namespace tolven
