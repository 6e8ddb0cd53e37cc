#include "TOLVEN/parking/CheckboxImage.h"

#include "platform/ui/graphics/Image.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace tolven {

using namespace platform::ui;

void showCheckbox(ImageView& view, bool checked)
{
    const char* name = checked ? "checkbox-checked" : "checkbox";
    auto image = Image::named(name);
    view.setImage(image ? std::make_shared<const Image>(*image) : nullptr);
    view.setImageName(name);
}

std::shared_ptr<ImageView> addPinnedImageView(View& box)
{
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
