// Photos come from the network and images from the bundle: any bytes given
// to the toolkit's loading give an image within the pixel bounds, or none.
#include "platform/ui/graphics/Image.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto image = platform::ui::Image::fromData(std::span(data, size), 2);
    if (!image)
        return 0;
    if (image->pixelWidth() <= 0 || image->pixelHeight() <= 0 || image->pixelWidth() > 16384
        || image->pixelHeight() > 16384)
        std::abort();
    (void)image->colorAtPixel(image->pixelWidth() - 1, image->pixelHeight() - 1);
    return 0;
}
