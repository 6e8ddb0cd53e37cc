/*
 * Draws a head-and-shoulders silhouette into a gdk-pixbuf and encodes it as JPEG at quality 90.
 * Each pixel blends a vertical background gradient with the figure colour according to how many of
 * its 3 by 3 sub-samples fall on the figure, which softens the edges.
 */
#include "devstack/gateway/SamplePortrait.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace devstack {

namespace {

constexpr int width = 300;
constexpr int height = 380;
// Samples per pixel side, for smooth edges.
constexpr int samples = 3;

struct Rgb {
    double red, green, blue;
};

Rgb rgb(std::uint32_t colour)
{
    // Splits 0xRRGGBB into its channels: 0x123456 gives 18, 52 and 86.
    return { static_cast<double>((colour >> 16) & 0xFF), static_cast<double>((colour >> 8) & 0xFF),
        static_cast<double>(colour & 0xFF) };
}

Rgb mix(const Rgb& from, const Rgb& to, double amount)
{
    // A linear blend: amount 0 gives from, 1 gives to, and 0.5 gives the midpoint of each channel.
    return { from.red + (to.red - from.red) * amount, from.green + (to.green - from.green) * amount,
        from.blue + (to.blue - from.blue) * amount };
}

// Whether a point lies on the figure: a round head above rounded shoulders.
bool onFigure(double x, double y)
{
    const double headX = width / 2.0, headY = 150, headRadius = 70;
    // The head is a circle of radius 70 centred at (150, 150), so it spans y 80 to 220.
    if ((x - headX) * (x - headX) + (y - headY) * (y - headY) <= headRadius * headRadius)
        return true;
    // The ellipse's centre lies below the 380-pixel bottom edge, so only its top shows. It reaches
    // up to y 240, which leaves a 20-pixel gap under the head.
    const double shoulderX = width / 2.0, shoulderY = 390, shoulderWidth = 140, shoulderHeight = 150;
    double dx = (x - shoulderX) / shoulderWidth, dy = (y - shoulderY) / shoulderHeight;
    return dx * dx + dy * dy <= 1;
}

} // namespace

std::string samplePortraitJpeg(std::uint32_t background, std::uint32_t figure)
{
    // The unique_ptr releases the pixbuf on every path, including both throws below.
    std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> pixbuf(
        gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height), g_object_unref);
    if (!pixbuf)
        throw std::runtime_error("cannot make the sample portrait");
    // The top colour is the background moved 45% of the way to white. The bottom colour is the
    // background itself.
    const Rgb top = mix(rgb(background), { 255, 255, 255 }, 0.45), bottom = rgb(background), body = rgb(figure);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf.get());
    for (int y = 0; y < height; ++y) {
        // y / height runs from 0 to 379/380, so the last row comes close to the plain background
        // but never quite reaches it.
        const Rgb behind = mix(top, bottom, static_cast<double>(y) / height);
        for (int x = 0; x < width; ++x) {
            int covered = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx)
                    covered += onFigure(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples);
            }
            // A pixel with 4 of its 9 samples on the figure takes 4/9 of the figure colour.
            Rgb colour = mix(behind, body, static_cast<double>(covered) / (samples * samples));
            // With no alpha channel, each pixel is three bytes. Rows are addressed by the pixbuf's
            // stride, which may be wider than width times three.
            guchar* pixel = pixels + y * stride + x * 3;
            pixel[0] = static_cast<guchar>(std::clamp(colour.red, 0.0, 255.0));
            pixel[1] = static_cast<guchar>(std::clamp(colour.green, 0.0, 255.0));
            pixel[2] = static_cast<guchar>(std::clamp(colour.blue, 0.0, 255.0));
        }
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "jpeg", nullptr, "quality", "90", nullptr))
        throw std::runtime_error("cannot encode the sample portrait");
    std::string jpeg(buffer, size);
    // The encoded buffer belongs to the caller, so it is freed once copied into the string.
    g_free(buffer);
    return jpeg;
}

} // namespace devstack
