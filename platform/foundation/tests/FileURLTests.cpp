/*
 * Checks the conversion between filesystem paths and file URL strings. Paths must survive a round
 * trip with spaces, reserved characters and non-ASCII names escaped, and anything other than an
 * absolute local file URL, including bad escapes and an embedded NUL, must give no path.
 */
#include "platform/foundation/FileURL.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(FileURLTests, PathsRoundTripPercentEscaped)
{
    EXPECT_EQ(fileURLString("/data/Documents/kim minsu.jpg"), "file:///data/Documents/kim%20minsu.jpg");
    // Each UTF-8 byte of the non-ASCII folder name becomes its own %XX escape, and '#' is escaped
    // as %23.
    EXPECT_EQ(fileURLString("/data/사진/a#b.jpg"), "file:///data/%EC%82%AC%EC%A7%84/a%23b.jpg");
    for (const char* path : { "/data/Documents/kim minsu.jpg", "/data/사진/a#b?.jpg", "/" })
        EXPECT_EQ(pathFromFileURL(fileURLString(path)), std::filesystem::path(path)) << path;
}

TEST(FileURLTests, OtherAddressesNameNoPath)
{
    for (const char* address :
        { "", "/data/x.jpg", "https://host/x.jpg", "file://host/x.jpg", "file:relative.jpg", "file:///a%zz" })
        EXPECT_EQ(pathFromFileURL(address), std::nullopt) << address;
    // The explicit length keeps the embedded NUL inside the view; a plain literal would end at it.
    EXPECT_EQ(pathFromFileURL(std::string_view("file:///a\0b", 11)), std::nullopt);
}

} // namespace
} // namespace platform
