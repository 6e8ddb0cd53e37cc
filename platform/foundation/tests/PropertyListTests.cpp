#include "platform/foundation/PropertyList.h"
#include "platform/foundation/testing/DamagedPropertyLists.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

using platform::PlistValue;
using platform::testing::binaryDictionary;

TEST(PropertyList, StringsAndKeysAreReadWithTheirLengthInBothForms)
{
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string bytes;
        std::string key;
        std::string value;
    };
    const Case cases[] = {
        { "XML", "<plist version=\"1.0\"><dict><key>k</key><string>a&amp;b</string></dict></plist>", "k", "a&b" },
        { "binary ASCII",
            binaryDictionary("\x51k",
                "\x53"
                "aXb"),
            "k", "aXb" },
        { "binary UTF-16", binaryDictionary("\x62\0k\0y"s, "\x62\0a\x20\x19"s), "ky", "a\u2019" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = platform::parsePropertyList(c.bytes);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, PlistValue(PlistValue::Dictionary { { c.key, PlistValue(c.value) } }));
    }
}

TEST(PropertyList, NulInsideAStringOrKeyIsADamagedList)
{
    for (const auto& sample : platform::testing::damagedPropertyLists()) {
        SCOPED_TRACE(sample.name);
        EXPECT_FALSE(platform::parsePropertyList(sample.bytes));
    }
}

// A binary list {"d": date}, the date's double written as the format has it.
static std::string binaryDate(double seconds)
{
    std::string value = "\x33";
    std::uint64_t bits = 0;
    std::memcpy(&bits, &seconds, sizeof bits);
    for (int shift = 56; shift >= 0; shift -= 8)
        value += static_cast<char>((bits >> shift) & 0xFF);
    return binaryDictionary("\x51"
                            "d",
        value);
}

TEST(PropertyList, DatesKeepTheirSignAndAreWrittenWithinWhatTheFormatHolds)
{
    for (double seconds : { 1.5, -1.5, -86400.25 }) {
        SCOPED_TRACE(seconds);
        auto parsed = platform::parsePropertyList(binaryDate(seconds));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, PlistValue(PlistValue::Dictionary { { "d", PlistValue(PlistValue::Date { seconds }) } }));
    }

    // A damaged file may hold any double, which libplist cannot hand out
    // whole; what is read must still be a date that can be written again.
    constexpr double latest = std::numeric_limits<std::int32_t>::max();
    constexpr double earliest = std::numeric_limits<std::int32_t>::min();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double seconds : { 1e30, -1e30, 1e10, nan }) {
        SCOPED_TRACE(seconds);
        auto parsed = platform::parsePropertyList(binaryDate(seconds));
        ASSERT_TRUE(parsed);
        EXPECT_TRUE(platform::parsePropertyList(platform::serializePropertyList(*parsed)));
    }

    // Written, a date is whole seconds in the XML form, and one beyond the
    // range is written as its nearest end.
    struct Case {
        double written;
        double read;
    };
    const Case cases[] = { { -86400, -86400 }, { 1e30, latest }, { -1e30, earliest }, { nan, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        auto reread
            = platform::parsePropertyList(platform::serializePropertyList(PlistValue(PlistValue::Date { c.written })));
        ASSERT_TRUE(reread);
        EXPECT_EQ(*reread, PlistValue(PlistValue::Date { c.read }));
    }
}
