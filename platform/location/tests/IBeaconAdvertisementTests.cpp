/*
 * Checks that decodeIBeacon reads one well-formed payload into its UUID, major, minor and measured
 * power. It also checks that decodeIBeacon refuses payloads that are empty, one byte too short or
 * too long, or that have a different first or second byte.
 */
#include "platform/location/IBeaconAdvertisement.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

TEST(IBeaconAdvertisement, DecodesOnlyTheBeaconFormat)
{
    const std::vector<std::uint8_t> beacon { 0x02, 0x15, 0xB9, 0x40, 0x7F, 0x30, 0xF5, 0xF8, 0x46, 0x6E, 0xAF, 0xF9,
        0x25, 0x55, 0x6B, 0x57, 0xFE, 0x6D, 0x00, 0x01, 0x01, 0x02, 0xC5 };
    auto decoded = decodeIBeacon(beacon);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->proximityUUID.uuidString(), "B9407F30-F5F8-466E-AFF9-25556B57FE6D");
    EXPECT_EQ(decoded->major, 1);
    EXPECT_EQ(decoded->minor, 258);
    EXPECT_EQ(decoded->measuredPower, -59);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
    };
    // Copies the valid payload with one byte replaced, so each refused case differs from it in
    // just one way.
    auto with = [&](std::size_t index, std::uint8_t value) {
        auto changed = beacon;
        changed[index] = value;
        return changed;
    };
    const Case refused[] = {
        { "empty", {} },
        { "one byte short", std::vector<std::uint8_t>(beacon.begin(), beacon.end() - 1) },
        { "one byte more",
            [&] {
                auto longer = beacon;
                longer.push_back(0);
                return longer;
            }() },
        { "another type", with(0, 0x03) },
        { "another length", with(1, 0x14) },
    };
    // SCOPED_TRACE names the case in any failure message, since all cases share a single
    // assertion.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decodeIBeacon(c.data));
    }
}
