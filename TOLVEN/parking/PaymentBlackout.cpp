/*
 * Decides whether a moment falls between 23:45 on its own calendar day and the following midnight,
 * answering false when the calendar cannot build either boundary.
 */
#include "TOLVEN/parking/PaymentBlackout.h"

#include "platform/foundation/Calendar.h"

namespace tolven {

bool isInPaymentBlackout(platform::WallClockTime moment)
{
    platform::Calendar calendar;
    auto start = calendar.dateBySettingTime(23, 45, 0, moment);
    auto nextDay = calendar.dateByAddingDays(1, moment);
    auto nextMidnight = nextDay ? calendar.startOfDay(*nextDay) : std::nullopt;
    if (!start || !nextMidnight)
        return false;
    return *start <= moment && moment < *nextMidnight;
}

} // namespace tolven
