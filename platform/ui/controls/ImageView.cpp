/*
 * Holds a shared, immutable image and draws it placed by the view's content mode. Its intrinsic
 * size follows the image, and has no intrinsic metric when there is no image. Interface files set
 * the image by asset name and log a name that does not load.
 */
#include "platform/ui/controls/ImageView.h"

#include "platform/foundation/Console.h"
#include "platform/ui/DrawingContext.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/interface/InterfaceObject.h"

namespace platform::ui {

ImageView::ImageView()
{
    setUserInteractionEnabled(false);
}

ImageView::ImageView(std::shared_ptr<const Image> image)
    : ImageView()
{
    image_ = std::move(image);
}

void ImageView::setImage(std::shared_ptr<const Image> image)
{
    image_ = std::move(image);
    // A new image changes the intrinsic size, so layout is told rather than only asking for a
    // redraw.
    invalidateIntrinsicContentSize();
}

void ImageView::draw(DrawingContext& context, const Rect& bounds) const
{
    if (image_)
        context.drawImage(*image_, placeContent(image_->size(), bounds, contentMode()), templateTint(*image_));
}

Size ImageView::intrinsicContentSize() const
{
    if (!image_)
        return { noIntrinsicMetric, noIntrinsicMetric };
    return image_->size();
}

void ImageView::decodeInterfaceKeys(const InterfaceObject& spec)
{
    View::decodeInterfaceKeys(spec);
    if (auto name = spec.string("image")) {
        // The name is recorded before loading, so it stays even when no image of that name can be
        // found.
        setImageName(*name);
        if (auto image = Image::named(*name))
            setImage(std::make_shared<const Image>(*image));
        else
            platform::console("Could not load the image named \"" + *name + "\" in an interface file");
    }
}

} // namespace platform::ui
