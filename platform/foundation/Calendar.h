#pragma once

#include "platform/foundation/Clock.h"

#include <optional>
#include <string>

namespace platform {

// Calendar arithmetic in the Gregorian calendar (ICU), in a fixed time zone or
// else in the device's zone as it is at each call. Each answer is nothing
// when the calendar cannot form the moment.
class Calendar {
public:
    explicit Calendar(std::optional<std::string> timeZoneIdentifier = std::nullopt)
        : timeZone_(std::move(timeZoneIdentifier))
    {
    }

    // The moment of `date`'s day at the given time of day.
    std::optional<WallClockTime> dateBySettingTime(int hour, int minute, int second, WallClockTime date) const;
    // `date` moved by whole calendar days, keeping its time of day where the zone allows.
    std::optional<WallClockTime> dateByAddingDays(int days, WallClockTime date) const;
    // The first moment of `date`'s day.
    std::optional<WallClockTime> startOfDay(WallClockTime date) const;

private:
    std::optional<std::string> timeZone_;
};

} // namespace platform
