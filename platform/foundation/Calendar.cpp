/*
 * Does Gregorian calendar arithmetic in ICU. Each method passes adjusted() a change plus the fixed
 * zone, or else the device zone read at that call. adjusted() sets a calendar in that zone to the
 * date, applies the change and reads the moment back; any ICU failure gives nothing.
 */
#include "platform/foundation/Calendar.h"

#include "platform/foundation/TimeZone.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <functional>
#include <memory>

namespace platform {

namespace {

// Runs `change` on a Gregorian calendar set to `date` in `zone` and reads the
// calendar's moment afterwards. Milliseconds are ICU's resolution; the
// moments made here are whole milliseconds.
std::optional<WallClockTime> adjusted(const std::string& zone, WallClockTime date,
    const std::function<void(icu::GregorianCalendar&, UErrorCode&)>& change)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)), status);
    if (U_FAILURE(status))
        return std::nullopt;
    // This uses floor, not truncation, so a moment 1.5 ms before the epoch becomes -2 ms rather
    // than -1 ms.
    auto millis = std::chrono::floor<std::chrono::milliseconds>(date.time_since_epoch()).count();
    calendar.setTime(static_cast<UDate>(millis), status);
    // Status is not checked after setTime or the change. ICU calls return at once on a failed
    // status, so getTime fails too and the check below catches both.
    change(calendar, status);
    UDate result = calendar.getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return WallClockTime(
        std::chrono::duration_cast<WallClockTime::duration>(std::chrono::duration<double, std::milli>(result)));
}

} // namespace

std::optional<WallClockTime> Calendar::dateBySettingTime(int hour, int minute, int second, WallClockTime date) const
{
    return adjusted(
        timeZone_.value_or(currentTimeZoneIdentifier()), date, [&](icu::GregorianCalendar& calendar, UErrorCode&) {
            calendar.set(UCAL_HOUR_OF_DAY, hour);
            calendar.set(UCAL_MINUTE, minute);
            calendar.set(UCAL_SECOND, second);
            calendar.set(UCAL_MILLISECOND, 0);
        });
}

std::optional<WallClockTime> Calendar::dateByAddingDays(int days, WallClockTime date) const
{
    // add() carries into months and years: adding 1 to 31 March at 10:00 gives 1 April at 10:00.
    return adjusted(timeZone_.value_or(currentTimeZoneIdentifier()), date,
        [&](icu::GregorianCalendar& calendar, UErrorCode& status) { calendar.add(UCAL_DATE, days, status); });
}

std::optional<WallClockTime> Calendar::startOfDay(WallClockTime date) const
{
    return dateBySettingTime(0, 0, 0, date);
}

} // namespace platform
