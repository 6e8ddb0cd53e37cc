/*
 * Checks won amount formatting and the payment blackout window. The formatting test pins thousands
 * grouping for negatives, for an absent amount (shown as "0") and for the int64 maximum, and that
 * wonFormatter hands back one object. The blackout test sets the device time zone for each case,
 * parses a wall-clock time in that zone to an instant, and expects a blackout from 23:45:00.000 up
 * to, but not including, local midnight.
 */
#include "TOLVEN/parking/PaymentBlackout.h"
#include "TOLVEN/parking/WonFormat.h"

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/TimeZone.h"
#include "platform/foundation/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace tolven {
namespace {

TEST(WonFormatTest, DigitsGroupedByThousands)
{
    EXPECT_EQ(wonString(std::nullopt), "0");
    EXPECT_EQ(wonString(1234567), "1,234,567");
    EXPECT_EQ(wonString(-30000), "-30,000");
    EXPECT_EQ(formatWon(50000), "50,000");
    EXPECT_EQ(formatWon(INT64_MAX), "9,223,372,036,854,775,807");
    // Comparing addresses pins that every call returns the same formatter instance.
    EXPECT_EQ(&wonFormatter(), &wonFormatter());
}

TEST(PaymentBlackoutTest, FromQuarterToMidnightOfTheDevicesOwnClock)
{
    platform::TestEnvironment env;
    struct Case {
        const char* zone;
        const char* localTime;
        bool blackout;
    };
    const Case cases[] = {
        { "Asia/Seoul", "2024-05-06 23:44:59.999", false },
        { "Asia/Seoul", "2024-05-06 23:45:00.000", true },
        { "Asia/Seoul", "2024-05-06 23:59:59.999", true },
        { "Asia/Seoul", "2024-05-07 00:00:00.000", false },
        { "Asia/Seoul", "2024-05-06 12:00:00.000", false },
        // 23:50 in Los Angeles is 15:50 the next day in Seoul, and the other way round.
        { "America/Los_Angeles", "2024-05-06 23:50:00.000", true },
        { "America/Los_Angeles", "2024-05-06 07:50:00.000", false },
        // The evening before summer time begins, and a new year's eve.
        { "America/New_York", "2024-03-09 23:45:00.000", true },
        { "America/New_York", "2024-12-31 23:59:59.000", true },
        { "America/New_York", "2025-01-01 00:00:00.000", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.localTime);
        // The device zone is set before the check because isInPaymentBlackout reads the device's
        // own clock zone, not the formatter's.
        platform::setCurrentTimeZoneIdentifier(c.zone);
        // The formatter parses in the case's zone, so the instant is that wall-clock time there;
        // en_US_POSIX keeps the pattern from being localized.
        auto moment = platform::DateFormatter("yyyy-MM-dd HH:mm:ss.SSS", "en_US_POSIX", c.zone).date(c.localTime);
        ASSERT_TRUE(moment);
        EXPECT_EQ(isInPaymentBlackout(*moment), c.blackout);
    }
    // A 23:50 in Seoul is no blackout on a phone set to Los Angeles.
    auto seoulLate = platform::DateFormatter("yyyy-MM-dd HH:mm", "en_US_POSIX", "Asia/Seoul").date("2024-05-06 23:50");
    // Only the device zone changes after parsing: the instant stays 23:50 in Seoul, which is 07:50
    // in Los Angeles, outside the window.
    platform::setCurrentTimeZoneIdentifier("America/Los_Angeles");
    EXPECT_FALSE(isInPaymentBlackout(*seoulLate));
}

} // namespace
} // namespace tolven
