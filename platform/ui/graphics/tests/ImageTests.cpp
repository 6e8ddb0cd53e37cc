/*
 * Tests decoding images from bytes, files, bundle assets and built-in symbols, using inputs the
 * helpers build by hand. These are red images saved by gdk-pixbuf, a PNG assembled chunk by chunk
 * that stays small while its header asks for a huge canvas, and SVG documents that reach outside
 * themselves or multiply their work. Each hostile SVG is checked twice: through what `assessSvg`
 * reports and through `Image::fromData`, which must then give no image. Truncated files must give
 * nothing rather than a partial picture.
 */
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/graphics/ImageCompleteness.h"
#include "platform/ui/graphics/SvgAssessment.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <array>
#include <fstream>

using namespace platform::ui;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// A 4 × 2 pixel image, red, encoded by gdk-pixbuf's own saver.
Bytes encodedRed(const char* type)
{
    // No alpha channel, 8 bits per sample, 4 pixels wide and 2 high.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 2);
    gdk_pixbuf_fill(pixbuf, 0xFF0000FF);
    gchar* buffer = nullptr;
    gsize size = 0;
    // `EXPECT` rather than `ASSERT`, since gtest's `ASSERT` macros return from the function and
    // fit only functions returning void.
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr));
    Bytes bytes(buffer, buffer + size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

// Each channel is compared within a tolerance, because JPEG is lossy and scaled drawing blends
// colours. The default 0.02 is on the 0 to 1 channel range.
void expectColor(const Color& actual, const Color& expected, double tolerance = 0.02)
{
    EXPECT_NEAR(actual.red, expected.red, tolerance);
    EXPECT_NEAR(actual.green, expected.green, tolerance);
    EXPECT_NEAR(actual.blue, expected.blue, tolerance);
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance);
}

// Most significant byte first, as PNG stores lengths and dimensions; for example 13 becomes 00 00
// 00 0D.
void appendBigEndian32(Bytes& bytes, std::uint32_t value)
{
    for (int shift : { 24, 16, 8, 0 })
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The chunk is laid out as content length, four-byte type, content, then a CRC over type and
// content together, with the length left out of the CRC.
void appendPngChunk(Bytes& png, const char* type, const Bytes& content)
{
    appendBigEndian32(png, static_cast<std::uint32_t>(content.size()));
    Bytes checked(type, type + 4);
    checked.insert(checked.end(), content.begin(), content.end());
    // Bitwise CRC-32, one input byte at a time, and the register is complemented when it is
    // appended.
    std::uint32_t crc = 0xFFFFFFFF;
    for (auto byte : checked) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    png.insert(png.end(), checked.begin(), checked.end());
    appendBigEndian32(png, ~crc);
}

// A PNG of `side` × `side` black pixels, one bit each: a few tens of
// kilobytes, however many pixels it asks a decoder for.
Bytes blackSquarePng(std::uint32_t side)
{
    Bytes png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    Bytes header;
    appendBigEndian32(header, side);
    appendBigEndian32(header, side);
    // Bit depth 1 and colour type 0 (greyscale), then the default compression, filter and
    // interlace methods. With every sample zero, each pixel is black.
    header.insert(header.end(), { 1, 0, 0, 0, 0 });
    appendPngChunk(png, "IHDR", header);

    // Each row: filter type 0, then `side` bits of zero.
    const Bytes row(1 + (side + 7) / 8, 0);
    // IDAT content is a zlib stream; level 9 keeps it as small as zlib can.
    GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, 9);
    Bytes compressed;
    std::array<std::uint8_t, 65536> out;
    // The extra pass at y == side sends no input with `INPUT_AT_END` so the compressor writes out
    // its end; every earlier pass feeds one row.
    for (std::uint32_t y = 0; y <= side; ++y) {
        const bool last = y == side;
        std::size_t offset = 0;
        GConverterResult result;
        // One call may take only part of a row once the 64 KiB output buffer fills, so it repeats
        // until the row is used up. On the last pass it repeats until the converter reports it has
        // finished. An error ends either loop.
        do {
            gsize read = 0, written = 0;
            result = g_converter_convert(G_CONVERTER(compressor), last ? nullptr : row.data() + offset,
                last ? 0 : row.size() - offset, out.data(), out.size(),
                last ? G_CONVERTER_INPUT_AT_END : G_CONVERTER_NO_FLAGS, &read, &written, nullptr);
            offset += read;
            compressed.insert(compressed.end(), out.begin(), out.begin() + static_cast<long>(written));
        } while (result != G_CONVERTER_ERROR && (last ? result != G_CONVERTER_FINISHED : offset < row.size()));
    }
    g_object_unref(compressor);
    appendPngChunk(png, "IDAT", compressed);
    // IEND has no content, but its CRC still covers the type.
    appendPngChunk(png, "IEND", {});
    return png;
}

// A data URL lets an SVG embed the PNG without any file.
std::string dataUrl(const Bytes& png)
{
    gchar* base64 = g_base64_encode(png.data(), png.size());
    std::string url = std::string("data:image/png;base64,") + base64;
    g_free(base64);
    return url;
}

// A 10 × 20 blue SVG, used whole and, in another test, cut in half.
const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20">
<rect x="0" y="0" width="10" height="20" fill="#0000ff"/></svg>)";

} // namespace

TEST(Image, WholePngJpegAndSvgDecodeWithTheirSizes)
{
    for (const char* type : { "png", "jpeg" }) {
        SCOPED_TRACE(type);
        // Scale 2 turns 4 × 2 pixels into a size of 2 × 1; pixel (3, 1) is the last one.
        auto image = Image::fromData(encodedRed(type), 2);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), 4);
        EXPECT_EQ(image->pixelHeight(), 2);
        EXPECT_EQ(image->size(), (Size { 2, 1 }));
        expectColor(image->colorAtPixel(3, 1), Color::rgba(1, 0, 0), 0.05);
    }

    // An SVG takes `vectorScale` and its size from its own width and height attributes.
    auto vector = Image::fromData(bytesOf(svg));
    ASSERT_TRUE(vector);
    EXPECT_EQ(vector->scale(), Image::vectorScale);
    EXPECT_EQ(vector->size(), (Size { 10, 20 }));
    expectColor(vector->colorAtPixel(15, 30), Color::rgba(0, 0, 1));
}

TEST(Image, CutOffOrForeignBytesGiveNoImage)
{
    const Bytes png = encodedRed("png");
    const Bytes jpeg = encodedRed("jpeg");
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Twelve bytes cut off a PNG are its whole IEND chunk, and two cut off a JPEG are its end
    // marker. None of these cases may decode.
    const Case cases[] = {
        { "empty", {} },
        { "text", bytesOf("not an image") },
        { "png without its end chunk", Bytes(png.begin(), png.end() - 12) },
        { "png cut in its pixel data", Bytes(png.begin(), png.begin() + static_cast<long>(png.size()) / 2 + 10) },
        { "png signature alone", Bytes(png.begin(), png.begin() + 8) },
        { "jpeg without its end marker", Bytes(jpeg.begin(), jpeg.end() - 2) },
        { "jpeg cut in its scan", Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size()) * 3 / 4) },
        { "jpeg start marker alone", Bytes(jpeg.begin(), jpeg.begin() + 3) },
        { "svg cut off", bytesOf(svg.substr(0, svg.size() / 2)) },
        { "gif", bytesOf("GIF89a\x01\x00\x01\x00") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Image::fromData(c.bytes));
    }
}

TEST(Image, AHeaderAskingForHugePixelsIsRefused)
{
    // The IHDR width starts at byte 16: 8 signature bytes, then the chunk's 4-byte length and
    // 4-byte type.
    Bytes png = encodedRed("png");
    // IHDR width: 0x40000 pixels wide.
    png[16] = 0x00;
    png[17] = 0x04;
    png[18] = 0x00;
    png[19] = 0x00;
    EXPECT_FALSE(Image::fromData(png));
}

TEST(Image, NamedImagesComeFromTheBundlesAssetsWithTheirScale)
{
    platform::TestEnvironment env;
    const auto assets = env.bundleFolder() / "Assets";
    std::filesystem::create_directories(assets);
    const Bytes png = encodedRed("png");
    // The `@2x` suffix on an asset gives scale 2, and `named` finds it by its base name alone.
    std::ofstream(assets / "logo@2x.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
    // Only the first 40 bytes of a valid PNG, so both `named` and `fromFile` must refuse it.
    std::ofstream(assets / "broken.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), 40);
    std::ofstream(assets / "icon.svg") << svg;

    auto logo = Image::named("logo");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->scale(), 2);
    EXPECT_EQ(logo->size(), (Size { 2, 1 }));
    EXPECT_TRUE(Image::named("icon"));
    EXPECT_FALSE(Image::named("broken"));
    EXPECT_FALSE(Image::named("missing"));
    // A name that climbs out of the asset folder must find nothing, even though the file it points
    // at exists.
    EXPECT_FALSE(Image::named("../Assets/logo@2x"));
    EXPECT_TRUE(Image::fromFile(assets / "logo@2x.png"));
    EXPECT_FALSE(Image::fromFile(assets / "broken.png"));
    EXPECT_FALSE(Image::fromFile(assets / "absent.png"));
}

TEST(Image, SystemSymbolsAreTemplatesAndFilledImagesHoldTheirColour)
{
    for (const char* name : { "chevron.down", "checkmark.square.fill", "square" }) {
        SCOPED_TRACE(name);
        auto symbol = Image::systemNamed(name, 18);
        ASSERT_TRUE(symbol);
        EXPECT_EQ(symbol->renderingMode(), ImageRenderingMode::alwaysTemplate);
        EXPECT_EQ(symbol->size(), (Size { 18, 18 }));
        // Pixel (0, 0) of each symbol is transparent.
        EXPECT_EQ(symbol->colorAtPixel(0, 0).alpha, 0);
    }
    EXPECT_GT(Image::systemNamed("checkmark.square.fill", 18)->colorAtPixel(5, 27).alpha, 0.9);
    EXPECT_FALSE(Image::systemNamed("star.fill"));

    // One point at scale 3 gives 3 pixels a side.
    auto blue = Image::filled(Color::rgba(0, 0, 1, 0.5), { 1, 1 }, 3);
    EXPECT_EQ(blue.pixelWidth(), 3);
    expectColor(blue.colorAtPixel(2, 2), Color::rgba(0, 0, 1, 0.5));
    auto stretched = blue.resizableImage({});
    EXPECT_EQ(stretched.capInsets(), EdgeInsets {});
    // Cap insets, even empty ones, make the image compare unequal to the one it was made from.
    EXPECT_FALSE(stretched == blue);

    // The PNG round trip must keep the half alpha.
    auto decoded = Image::fromData(bytesOf(blue.pngData()));
    ASSERT_TRUE(decoded);
    expectColor(decoded->colorAtPixel(1, 1), Color::rgba(0, 0, 1, 0.5));
}

TEST(Image, AnSvgDrawsOnlyWhatIsInsideItAndPullsInNoImage)
{
    // 20000 × 20000 pixels, 400 million, in a data URL under 200 KB.
    const std::string bomb = dataUrl(blackSquarePng(20000));
    ASSERT_LT(bomb.size(), 200'000u) << "the bomb is small";
    const std::string open
        = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="10" height="10">)";
    struct Case {
        const char* name;
        std::string document;
        const char* refusal;
    };
    const Case cases[] = {
        { "embedded image", open + R"(<image width="10" height="10" href=")" + bomb + R"("/></svg>)", "<image>" },
        { "image under another prefix", open + R"(<s:image xmlns:s="http://www.w3.org/2000/svg" href="a.png"/></svg>)",
            "<s:image>" },
        { "external image in a filter",
            open + R"(<filter id="f"><feImage xlink:href="file:///etc/passwd"/></filter></svg>)", "<filter>" },
        { "external use", open + R"(<use href="other.svg#a"/></svg>)", "outside the document" },
        { "external paint", open + R"svg(<rect width="5" height="5" style="fill: url('other.svg#g')"/></svg>)svg",
            "url() leads outside" },
        { "style sheet", R"(<?xml-stylesheet href="data:text/css,rect{fill:red}"?>)" + open + "</svg>",
            "processing instruction" },
        { "entities", R"(<!DOCTYPE svg [<!ENTITY a "<image href='x.png'/>">]>)" + open + "&a;</svg>", "DOCTYPE" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = bytesOf(c.document);
        // The refusal text must name the construct, and it is printed when it does not.
        EXPECT_NE(assessSvg(bytes).refusal.find(c.refusal), std::string::npos) << assessSvg(bytes).refusal;
        EXPECT_FALSE(Image::fromData(bytes));
    }
}

TEST(Image, AnSvgsWorkIsBounded)
{
    // numOctaves this high took about a second an octave.
    const std::string turbulence
        = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="1500" height="1500"><filter id="t">
        <feTurbulence baseFrequency="0.01" numOctaves="1000000"/></filter><rect width="1500" height="1500" filter="url(#t)"/></svg>)svg";
    // A filter is refused however it is written, so this never reaches a decoder.
    EXPECT_NE(assessSvg(bytesOf(turbulence)).refusal.find("<filter>"), std::string::npos);
    EXPECT_FALSE(Image::fromData(bytesOf(turbulence)));

    // Ten levels of ten <use> each draw 10^10 rectangles.
    std::string bomb
        = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><defs><rect id="l0" width="1" height="1"/>)";
    for (int level = 1; level <= 10; ++level) {
        bomb += "<g id=\"l" + std::to_string(level) + "\">";
        for (int copy = 0; copy < 10; ++copy)
            bomb += "<use href=\"#l" + std::to_string(level - 1) + "\"/>";
        bomb += "</g>";
    }
    bomb += R"(</defs><use href="#l10"/></svg>)";
    // The count stops at `countLimit` instead of reaching 10^10.
    EXPECT_EQ(assessSvg(bytesOf(bomb)).expandedElements, SvgAssessment::countLimit);
    EXPECT_FALSE(Image::fromData(bytesOf(bomb)));
    const std::string cycle
        = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><g id="a"><use href="#a"/></g></svg>)";
    // A `use` inside the group it refers to is reported as a cycle rather than expanded.
    EXPECT_EQ(assessSvg(bytesOf(cycle)).refusal, "references form a cycle");

    // Few elements on the largest canvas.
    std::string wide = R"(<svg xmlns="http://www.w3.org/2000/svg" width="2000" height="2000">)";
    for (int copy = 0; copy < 100; ++copy)
        wide += R"(<rect width="2000" height="2000" fill="#000"/>)";
    // 100 canvas-sized rectangles pass the assessment, yet `fromData` must still refuse them.
    EXPECT_EQ(assessSvg(bytesOf(wide + "</svg>")).refusal, "");
    EXPECT_FALSE(Image::fromData(bytesOf(wide + "</svg>")));

    // What the application's images use is drawn, references and all.
    const std::string face
        = R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="20" height="20">
        <!-- a card face --><defs><linearGradient id="g"><stop offset="0" stop-color="#f00"/><stop offset="1" stop-color="#f00"/></linearGradient>
        <clipPath id="c"><rect width="20" height="20"/></clipPath><rect id="r" width="20" height="20"/></defs>
        <g clip-path="url(#c)"><use xlink:href="#r" fill="url(#g)"/></g><text x="1" y="10">A</text></svg>)svg";
    // A gradient, a clip path, a `use` by `xlink:href` and text must all draw; pixel (30, 30) lies
    // in the red fill.
    auto drawn = Image::fromData(bytesOf(face));
    ASSERT_TRUE(drawn);
    expectColor(drawn->colorAtPixel(30, 30), Color::rgba(1, 0, 0));
}

TEST(Image, AnSvgsTextIsBounded)
{
    // One text element passes the element count whatever its length, and its
    // layout took 88 s for these 208 KB.
    const std::string open = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)";
    auto text = [](std::size_t length) {
        return R"(<text x="1" y="8" font-size="2">)" + std::string(length, 'W') + "</text>";
    };
    std::string used = R"(<defs><text id="t">)" + std::string(100, 'W') + "</text></defs>";
    for (int copy = 0; copy < 20; ++copy)
        used += R"(<use href="#t"/>)";
    struct Case {
        const char* name;
        std::string document;
        std::size_t characters;
        bool drawn;
    };
    // Characters are counted after expansion. 600 + 600 spans make 1200. The defining text and 20
    // uses make 21 × 100 = 2100. The title text is not counted, so exactly 1000 is still drawn.
    const Case cases[] = {
        { "spread over spans",
            open + R"(<text>)" + std::string(600, 'W') + "<tspan>" + std::string(600, 'W') + "</tspan></text></svg>",
            1'200, false },
        { "multiplied by references", open + used + "</svg>", 2'100, false },
        { "a label at the bound", open + text(1'000) + "<title>" + std::string(5'000, 'x') + "</title></svg>", 1'000,
            true },
        { "one long text", open + text(208'000) + "</svg>", 208'000, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = bytesOf(c.document);
        // Checked first, so that a missing bound fails here rather than hang below.
        ASSERT_EQ(assessSvg(bytes).expandedCharacters, c.characters);
        EXPECT_EQ(Image::fromData(bytes).has_value(), c.drawn);
    }
}

TEST(ImageCompleteness, AJpegIsJudgedByItsFirstFrameHeaderAsTheDecoderIs)
{
    Bytes jpeg = encodedRed("jpeg");
    // The first frame header claims 20000 × 20000; a second, small one
    // follows the image data.
    const std::array<std::uint8_t, 2> startOfFrame { 0xFF, 0xC0 };
    // The first SOF0 marker found is the frame header the decoder reads.
    auto frame = std::search(jpeg.begin(), jpeg.end(), startOfFrame.begin(), startOfFrame.end());
    ASSERT_NE(frame, jpeg.end());
    // A copy of the marker plus its segment, whose big-endian length sits in the two bytes after
    // the marker.
    const Bytes secondFrame(frame, frame + 2 + ((frame[2] << 8) | frame[3]));
    // In SOF0, height starts 5 bytes after the marker and width 7.
    for (int offset : { 5, 7 }) {
        frame[offset] = 0x4E;
        frame[offset + 1] = 0x20;
    }
    // The copy goes just before the two-byte end marker, after the image data.
    jpeg.insert(jpeg.end() - 2, secondFrame.begin(), secondFrame.end());

    auto info = recogniseWholeImage(jpeg);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 20000);
    EXPECT_EQ(info->height, 20000);
    EXPECT_FALSE(Image::fromData(jpeg));
}
