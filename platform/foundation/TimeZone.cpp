/*
 * Holds the process's time-zone identifier behind a mutex. It is filled on first read from ICU's
 * detected host zone, or "UTC" when none is found. Each explicit set bumps an atomic generation
 * that readers can poll without the lock.
 */
#include "platform/foundation/TimeZone.h"

#include "platform/foundation/Mutex.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <atomic>
#include <memory>

namespace platform {

namespace {

Mutex mutex;
std::string configured GUARDED_BY(mutex);
// Starts at 1 and rises once per set, not on the lazy fill.
std::atomic<std::uint64_t> generation { 1 };

std::string hostTimeZone()
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    std::string text;
    if (zone)
        zone->getID(id).toUTF8String(text);
    return text.empty() ? "UTC" : text;
}

} // namespace

std::string currentTimeZoneIdentifier()
{
    MutexLock lock(mutex);
    if (configured.empty())
        configured = hostTimeZone();
    return configured;
}

void setCurrentTimeZoneIdentifier(std::string identifier)
{
    MutexLock lock(mutex);
    configured = std::move(identifier);
    generation.fetch_add(1, std::memory_order_release);
}

std::uint64_t timeZoneGeneration()
{
    return generation.load(std::memory_order_acquire);
}

} // namespace platform
