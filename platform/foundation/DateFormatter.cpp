/*
 * Wraps one ICU SimpleDateFormat behind a mutex. The constructor builds it for the requested
 * locale, falls back to the root locale, and pins the zone when one is given. string() and date()
 * take the lock first. They then let followDeviceTimeZoneLocked() swap in the device zone when its
 * generation changed, so an unpinned formatter follows zone changes without rebuilding the
 * pattern.
 */
#include "platform/foundation/DateFormatter.h"

#include "platform/foundation/TimeZone.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace platform {

struct DateFormatter::Icu {
    std::unique_ptr<icu::SimpleDateFormat> format;
};

DateFormatter::DateFormatter(
    std::string pattern, std::string localeIdentifier, std::optional<std::string> timeZoneIdentifier)
    : fixedTimeZone_(std::move(timeZoneIdentifier))
{
    // ICU answers U_USING_FALLBACK_WARNING for locales such as "ko_KR_POSIX";
    // a warning is success.
    icu_ = std::make_unique<Icu>();
    auto& format = icu_->format;
    UErrorCode status = U_ZERO_ERROR;
    format = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString::fromUTF8(pattern), icu::Locale::createCanonical(localeIdentifier.c_str()), status);
    // A locale that ICU rejects outright still gets a formatter, with the same pattern in the root
    // locale's symbols.
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        format = std::make_unique<icu::SimpleDateFormat>(
            icu::UnicodeString::fromUTF8(pattern), icu::Locale::getRoot(), status);
    }
    if (fixedTimeZone_)
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*fixedTimeZone_)));
}

DateFormatter::~DateFormatter() = default;

void DateFormatter::followDeviceTimeZoneLocked() const
{
    if (fixedTimeZone_)
        return;
    // Comparing generations means the zone object is rebuilt only after the device zone changed,
    // not on each call.
    auto generation = timeZoneGeneration();
    if (generation == zoneGeneration_)
        return;
    icu_->format->adoptTimeZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(currentTimeZoneIdentifier())));
    zoneGeneration_ = generation;
}

std::string DateFormatter::string(WallClockTime time) const
{
    // duration_cast truncates toward zero, so sub-millisecond parts are dropped.
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    MutexLock lock(mutex_);
    followDeviceTimeZoneLocked();
    icu::UnicodeString text;
    icu_->format->format(static_cast<UDate>(millis), text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

std::optional<WallClockTime> DateFormatter::date(const std::string& text) const
{
    MutexLock lock(mutex_);
    followDeviceTimeZoneLocked();
    UErrorCode status = U_ZERO_ERROR;
    UDate parsed = icu_->format->parse(icu::UnicodeString::fromUTF8(text), status);
    // Text that does not match the pattern leaves a failure status here.
    if (U_FAILURE(status))
        return std::nullopt;
    return WallClockTime(
        std::chrono::duration_cast<WallClockTime::duration>(std::chrono::duration<double, std::milli>(parsed)));
}

} // namespace platform
