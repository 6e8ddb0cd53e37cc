/*
 * Checks date formatting and parsing in the device zone and in fixed zones, number grouping across
 * the whole int64 range, and calendar arithmetic in a zone. Tests that build a TestEnvironment
 * start at its default instant in Asia/Seoul and switch the device zone during the test, showing
 * that formatters and calendars read the zone each time they are used.
 */
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/TimeZone.h"
#include "platform/foundation/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(DateFormatter, FormatsInTheDevicesTimeZone)
{
    platform::TestEnvironment env; // Asia/Seoul, 2024-05-06 13:45:07 local
    platform::DateFormatter formatter("yyyyMMddHHmmss", "ko_KR_POSIX");
    // A formatter with no zone argument uses the device's zone, as the expectation in local time
    // shows.
    EXPECT_EQ(formatter.string(platform::clock().now()), "20240506134507");

    platform::setCurrentTimeZoneIdentifier("UTC");
    // The same formatter, after the device zone changes to UTC, prints nine hours earlier, so the
    // zone is read at each call and not at construction.
    EXPECT_EQ(formatter.string(platform::clock().now()), "20240506044507");
}

TEST(DateFormatter, FixedZoneAndParsing)
{
    platform::TestEnvironment env;
    platform::DateFormatter formatter("yyyy-MM-dd HH:mm:ss", "en_US_POSIX", "UTC");
    auto parsed = formatter.date("2024-05-06 04:45:07");
    ASSERT_TRUE(parsed);
    // A string parsed in UTC gives back the very instant the environment starts at.
    EXPECT_EQ(*parsed, platform::TestEnvironment::defaultStart());
    // Text that does not match the pattern gives an empty result.
    EXPECT_FALSE(formatter.date("not a date"));
}

TEST(NumberFormatter, GroupsAsTheLocaleDoes)
{
    platform::NumberFormatter grouped("ko_KR");
    grouped.setMaximumFractionDigits(0);
    platform::NumberFormatter plain("ko_KR", platform::NumberFormatterStyle::none);
    struct Case {
        std::int64_t value;
        const char* grouped;
        const char* plain;
    };
    const Case cases[] = {
        { 0, "0", "0" },
        { 999, "999", "999" },
        { 1234567, "1,234,567", "1234567" },
        { -50000, "-50,000", "-50000" },
        { INT64_MAX, "9,223,372,036,854,775,807", "9223372036854775807" },
        { INT64_MIN, "-9,223,372,036,854,775,808", "-9223372036854775808" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(grouped.string(c.value), c.grouped);
        EXPECT_EQ(plain.string(c.value), c.plain);
    }
}

TEST(Calendar, DaysAndTimesInTheZone)
{
    platform::TestEnvironment env; // Asia/Seoul, 2024-05-06 13:45:07 local
    platform::DateFormatter seoul("yyyy-MM-dd HH:mm:ss", "en_US_POSIX");
    auto now = platform::clock().now();
    platform::Calendar device;
    // Setting the time keeps the local calendar day and replaces only the hour, minute and second.
    EXPECT_EQ(seoul.string(*device.dateBySettingTime(23, 45, 0, now)), "2024-05-06 23:45:00");
    EXPECT_EQ(seoul.string(*device.startOfDay(*device.dateByAddingDays(1, now))), "2024-05-07 00:00:00");

    // The device's zone is read at each call.
    platform::setCurrentTimeZoneIdentifier("UTC");
    platform::DateFormatter utc("yyyy-MM-dd HH:mm:ss", "en_US_POSIX", "UTC");
    // Read in UTC, `now` falls on the same calendar day as in Seoul, and its start of day is
    // midnight UTC.
    EXPECT_EQ(utc.string(*device.startOfDay(now)), "2024-05-06 00:00:00");

    // A calendar day across the change to summer time is 23 hours long.
    platform::Calendar newYork("America/New_York");
    platform::DateFormatter local("yyyy-MM-dd HH:mm:ss", "en_US_POSIX", "America/New_York");
    // Noon on the day before the clocks go forward.
    auto before = *local.date("2024-03-09 12:00:00");
    auto next = *newYork.dateByAddingDays(1, before);
    EXPECT_EQ(local.string(next), "2024-03-10 12:00:00");
    // Adding one calendar day keeps noon on the clock, so only 23 real hours pass across the
    // shortened day.
    EXPECT_EQ(next - before, std::chrono::hours(23));
}
