/*
 * Decodes PNG, JPEG and SVG bytes into images backed by premultiplied ARGB32 Cairo surfaces, and
 * reads pixels back or writes them out as PNG. Every input first passes recogniseWholeImage, which
 * checks that the data is complete and gives the bitmap size from its header, so oversized bitmaps
 * are turned away before any decoder runs. SVG text also passes assessSvg and a work budget before
 * librsvg renders it. Decoded surfaces go to ImageAccess::adopt, which takes ownership and wraps
 * them in shared Pixels, so copies of an Image share one surface and differ only in scale,
 * rendering mode and cap insets.
 */
#include "platform/ui/graphics/Image.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/graphics/GObjectPtr.h"
#include "platform/ui/graphics/ImageAccess.h"
#include "platform/ui/graphics/ImageCompleteness.h"
#include "platform/ui/graphics/SvgAssessment.h"
#include "platform/ui/graphics/SystemSymbols.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace platform::ui {

namespace {

// Bounds that keep a hostile header from asking for gigabytes of pixels.
constexpr int maximumSide = 16384;
// 40 × 1024 × 1024 is 41,943,040 pixels, about 160 MiB at four bytes each. A 16384 × 16384 image
// (268 million pixels) passes the side bound but fails this one.
constexpr long long maximumPixelCount = 40LL * 1024 * 1024;

// Takes long long so that header values up to 2^31 − 1 fit, and the product is only formed once
// both sides are within 16384, so it cannot overflow. Zero or negative sides are refused, so every
// surface made through this has at least one pixel.
bool acceptableSize(long long width, long long height)
{
    return width > 0 && height > 0 && width <= maximumSide && height <= maximumSide
        && width * height <= maximumPixelCount;
}

// The work an SVG may take: drawn elements and glyphs times the pixels of its
// canvas, as each may cover all of them. A full canvas takes 50 elements, the
// largest image of ours (a card face) about 1,300, an icon 10,000.
constexpr double maximumSvgWork = 2e9;
// Compared with the assessment's expanded count, so each <use> of a group counts every element it
// repeats.
constexpr std::size_t maximumSvgElements = 10'000;
// Laying out a text element takes time that grows with the square of its
// length (20,000 characters took 8 s); our own images hold no text at all,
// and a label this long still lays out in a few hundredths of a second.
constexpr std::size_t maximumSvgCharacters = 1'000;

// Frees the GError that a failed GLib call reports; unique_ptr does not call the deleter while it
// holds null.
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Copies a pixbuf's RGB(A) rows into premultiplied ARGB.
cairo_surface_t* surfaceFromPixbuf(GdkPixbuf* pixbuf)
{
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf);
    // Only 8-bit samples with at least 3 channels (4 with alpha) are read; any other layout gives
    // no surface rather than misread rows.
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < (hasAlpha ? 4 : 3))
        return nullptr;
    cairo_surface_t* surface = createImageSurface(width, height);
    if (!surface)
        return nullptr;
    const guint8* source = gdk_pixbuf_read_pixels(pixbuf);
    const int sourceStride = gdk_pixbuf_get_rowstride(pixbuf);
    unsigned char* target = cairo_image_surface_get_data(surface);
    const int targetStride = cairo_image_surface_get_stride(surface);
    // Rows are addressed through each buffer's own stride, since pixbuf rows and Cairo rows may be
    // padded differently.
    for (int y = 0; y < height; ++y) {
        const guint8* in = source + static_cast<std::ptrdiff_t>(y) * sourceStride;
        auto* out = reinterpret_cast<std::uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * targetStride);
        for (int x = 0; x < width; ++x, in += channels) {
            const std::uint32_t alpha = hasAlpha ? in[3] : 255;
            // Rounds to nearest: a component of 200 at alpha 128 becomes (25,600 + 127) / 255 =
            // 100, and an opaque pixel keeps its exact value.
            auto premultiply = [alpha](std::uint32_t component) { return (component * alpha + 127) / 255; };
            // Cairo's ARGB32 keeps alpha in the top byte and red, green and blue below it in one
            // native-endian 32-bit word, so the word is written whole.
            out[x] = alpha << 24 | premultiply(in[0]) << 16 | premultiply(in[1]) << 8 | premultiply(in[2]);
        }
    }
    // Tells Cairo that its pixel data was changed directly.
    cairo_surface_mark_dirty(surface);
    return surface;
}

std::optional<Image> decodeBitmap(std::span<const std::uint8_t> data, const char* type, double scale)
{
    GError* rawError = nullptr;
    // The loader type comes from the signature recognised in fromData, so the bytes only reach
    // that format's decoder.
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type(type, &rawError));
    GErrorPtr error(rawError);
    if (!loader)
        return std::nullopt;
    bool written = gdk_pixbuf_loader_write(loader.get(), data.data(), data.size(), &rawError);
    error.reset(rawError);
    // Cleared because GLib calls require an unset error location; each reset above frees any
    // earlier error.
    rawError = nullptr;
    // Closing reports what the loader could not finish; it must run even after a failed write.
    bool closed = gdk_pixbuf_loader_close(loader.get(), &rawError);
    error.reset(rawError);
    // This pixbuf belongs to the loader; only the oriented one below is owned here.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (!written || !closed || !pixbuf)
        return std::nullopt;
    GObjectPtr<GdkPixbuf> oriented(gdk_pixbuf_apply_embedded_orientation(pixbuf));
    // Checked again on the decoded, oriented pixbuf, whose size comes from the decoder rather than
    // from the header read earlier.
    if (!oriented || !acceptableSize(gdk_pixbuf_get_width(oriented.get()), gdk_pixbuf_get_height(oriented.get())))
        return std::nullopt;
    // surfaceFromPixbuf may give null, which adopt turns into no image.
    return ImageAccess::adopt(surfaceFromPixbuf(oriented.get()), scale);
}

std::optional<Image> decodeSvg(std::span<const std::uint8_t> data)
{
    // The text is judged before librsvg parses it: any refusal, more than 10,000 expanded elements
    // or more than 1,000 characters of text gives no image.
    auto assessment = assessSvg(data);
    if (!assessment.refusal.empty() || assessment.expandedElements > maximumSvgElements
        || assessment.expandedCharacters > maximumSvgCharacters)
        return std::nullopt;
    GError* rawError = nullptr;
    GObjectPtr<RsvgHandle> handle(rsvg_handle_new_from_data(data.data(), data.size(), &rawError));
    GErrorPtr error(rawError);
    if (!handle)
        return std::nullopt;
    double width = 0;
    double height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height)) {
        // Only a view box: it gives the size in points.
        gboolean hasViewBox = FALSE;
        RsvgRectangle viewBox {};
        rsvg_handle_get_intrinsic_dimensions(handle.get(), nullptr, nullptr, nullptr, nullptr, &hasViewBox, &viewBox);
        if (!hasViewBox)
            return std::nullopt;
        width = viewBox.width;
        height = viewBox.height;
    }
    // Sizes are in points; each side is scaled by Image::vectorScale and rounded up so no partial
    // pixel at an edge is cropped.
    const double pixelWidth = std::ceil(width * Image::vectorScale);
    const double pixelHeight = std::ceil(height * Image::vectorScale);
    // The first test also turns away NaN and infinity, which compare false, before the cast to
    // long long, which is undefined for such values or for ones too large.
    if (!(pixelWidth < maximumSide + 1 && pixelHeight < maximumSide + 1)
        || !acceptableSize(static_cast<long long>(pixelWidth), static_cast<long long>(pixelHeight)))
        return std::nullopt;
    // Done in double to avoid overflow. Example: 1,300 elements on a 200 × 200 canvas cost 52
    // million; at 1,300 elements the 2e9 budget allows a canvas up to about 1,240 pixels square.
    if (static_cast<double>(assessment.expandedElements + assessment.expandedCharacters) * pixelWidth * pixelHeight
        > maximumSvgWork)
        return std::nullopt;
    cairo_surface_t* surface = createImageSurface(static_cast<int>(pixelWidth), static_cast<int>(pixelHeight));
    if (!surface)
        return std::nullopt;
    cairo_t* cr = cairo_create(surface);
    // The context is scaled so the document renders in points into the viewport below while
    // filling the larger pixel surface.
    cairo_scale(cr, Image::vectorScale, Image::vectorScale);
    RsvgRectangle viewport { 0, 0, width, height };
    bool rendered = rsvg_handle_render_document(handle.get(), cr, &viewport, &rawError);
    error.reset(rawError);
    cairo_destroy(cr);
    // On failure the surface is destroyed here; on success adopt takes it over.
    if (!rendered) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    // Flushed so that all drawing has reached the pixel data before others read it.
    cairo_surface_flush(surface);
    return ImageAccess::adopt(surface, Image::vectorScale);
}

std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The extra parentheses keep this from parsing as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only bad() is checked: reading to the end sets eofbit and failbit, which is the normal
    // outcome of reading a whole file.
    if (in.bad())
        return std::nullopt;
    return bytes;
}

double scaleFromFileName(const std::filesystem::path& path)
{
    const auto stem = path.stem().string();
    if (stem.ends_with("@3x"))
        return 3;
    if (stem.ends_with("@2x"))
        return 2;
    return 1;
}

// Cairo's PNG writer calls this for each piece of output; closure is the std::string that pngData
// passes in.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

// The decoding bounds apply to every surface made here, and a surface Cairo could not create is
// destroyed rather than returned.
cairo_surface_t* createImageSurface(int width, int height)
{
    if (!acceptableSize(width, height))
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

// Ownership passes in every case: a null-free surface that is unusable is destroyed here, not left
// to the caller. A scale that is zero, negative, NaN or infinite becomes 1.
std::optional<Image> ImageAccess::adopt(cairo_surface_t* surface, double scale)
{
    if (!surface)
        return std::nullopt;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS
        || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    return Image(std::make_shared<const Image::Pixels>(surface), scale > 0 && std::isfinite(scale) ? scale : 1);
}

Image::Image(std::shared_ptr<const Pixels> pixels, double scale)
    : pixels_(std::move(pixels))
    , scale_(scale)
{
}

// The format is taken from the bytes, not from a file name, and bitmap sizes from the header are
// checked before any decoder runs. The scale applies to bitmaps only; an SVG is always drawn at
// Image::vectorScale.
std::optional<Image> Image::fromData(std::span<const std::uint8_t> data, double scale)
{
    auto info = recogniseWholeImage(data);
    if (!info)
        return std::nullopt;
    switch (info->format) {
    case EncodedImageFormat::png:
    case EncodedImageFormat::jpeg:
        if (!acceptableSize(info->width, info->height))
            return std::nullopt;
        return decodeBitmap(data, info->format == EncodedImageFormat::png ? "png" : "jpeg", scale);
    case EncodedImageFormat::svg: return decodeSvg(data);
    }
    // Reached only for a format value outside the cases above.
    return std::nullopt;
}

std::optional<Image> Image::fromFile(const std::filesystem::path& path)
{
    auto bytes = readFile(path);
    if (!bytes)
        return std::nullopt;
    return fromData(*bytes, scaleFromFileName(path));
}

std::optional<Image> Image::named(const std::string& name)
{
    return named(name, Bundle::main());
}

std::optional<Image> Image::named(const std::string& name, const Bundle& bundle)
{
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        return std::nullopt;
    const auto folder = bundle.path() / "Assets";
    for (const char* suffix : { "@3x.png", "@2x.png", ".png", ".jpg", ".jpeg", ".svg" }) {
        auto candidate = folder / (name + suffix);
        // The error_code overload turns a missing or unreadable entry into false instead of an
        // exception.
        std::error_code error;
        if (!std::filesystem::is_regular_file(candidate, error))
            continue;
        if (auto image = fromFile(candidate))
            return image;
    }
    return std::nullopt;
}

// The symbol is drawn at vectorScale, and the image is given the alwaysTemplate rendering mode.
std::optional<Image> Image::systemNamed(const std::string& name, double pointSize)
{
    auto image = ImageAccess::adopt(drawSystemSymbol(name, pointSize, vectorScale), vectorScale);
    if (!image)
        return std::nullopt;
    return image->withRenderingMode(ImageRenderingMode::alwaysTemplate);
}

// Every input gives an image: a bad scale becomes 1, each side is rounded up to whole pixels and
// clamped to 1…16384, and NaN or infinite sides become 1. For example 10.5 × 3 points at scale 2
// gives 21 × 6 pixels.
Image Image::filled(const Color& color, Size size, double scale)
{
    if (!(scale > 0) || !std::isfinite(scale))
        scale = 1;
    const auto side = [scale](double points) {
        return std::isfinite(points) ? static_cast<int>(std::clamp(std::ceil(points * scale), 1.0, double(maximumSide)))
                                     : 1;
    };
    int width = side(size.width);
    int height = side(size.height);
    // Two sides within 16384 can still exceed the pixel budget, for example 8000 × 8000 = 64
    // million, so such a size collapses to 1 × 1.
    if (!acceptableSize(width, height))
        width = height = 1;
    cairo_surface_t* surface = createImageSurface(width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return Image(std::make_shared<const Pixels>(surface), scale);
}

int Image::pixelWidth() const
{
    return cairo_image_surface_get_width(pixels_->surface);
}

int Image::pixelHeight() const
{
    return cairo_image_surface_get_height(pixels_->surface);
}

Image Image::withRenderingMode(ImageRenderingMode mode) const
{
    Image copy = *this;
    copy.renderingMode_ = mode;
    return copy;
}

Image Image::resizableImage(const EdgeInsets& capInsets) const
{
    Image copy = *this;
    copy.capInsets_ = capInsets;
    return copy;
}

// Coordinates outside the image and fully transparent pixels give clear. Otherwise each component
// is divided by alpha to undo premultiplication, and rounding may push it past 1, hence the min.
// Example: a stored red of 100 at alpha 128 gives 100 / 128 ≈ 0.78.
Color Image::colorAtPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight())
        return Color::clear();
    cairo_surface_t* surface = pixels_->surface;
    const unsigned char* row = cairo_image_surface_get_data(surface)
        + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface);
    const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(row)[x];
    const double alpha = (pixel >> 24) / 255.0;
    if (alpha == 0)
        return Color::clear();
    auto component = [&](int shift) { return std::min(1.0, ((pixel >> shift) & 0xFF) / 255.0 / alpha); };
    return Color::rgba(component(16), component(8), component(0), alpha);
}

// An empty string means Cairo could not encode; writePng treats emptiness as failure.
std::string Image::pngData() const
{
    std::string bytes;
    if (cairo_surface_write_to_png_stream(pixels_->surface, appendToString, &bytes) != CAIRO_STATUS_SUCCESS)
        return {};
    return bytes;
}

// Writes through writeFileAtomically with mode 0644: owner read and write, group and others read.
bool Image::writePng(const std::filesystem::path& path) const
{
    auto bytes = pngData();
    return !bytes.empty()
        && writeFileAtomically(path, bytes,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
                | std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

// Equal only when both share the same Pixels object; two separate decodes of identical pixels
// compare unequal.
bool operator==(const Image& left, const Image& right)
{
    return left.pixels_ == right.pixels_ && left.scale_ == right.scale_ && left.renderingMode_ == right.renderingMode_
        && left.capInsets_ == right.capInsets_;
}

} // namespace platform::ui
