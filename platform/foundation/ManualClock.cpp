/*
 * Keeps both readings under one mutex; advance() moves both by the same amount, and setNow() moves
 * only the wall reading.
 */
#include "platform/foundation/ManualClock.h"

namespace platform {

ManualClock::ManualClock(WallClockTime start)
    : wall_(start)
    , monotonic_(MonotonicTime {} + std::chrono::hours(1))
{
}

WallClockTime ManualClock::now() const
{
    MutexLock lock(mutex_);
    return wall_;
}

MonotonicTime ManualClock::monotonicNow() const
{
    MutexLock lock(mutex_);
    return monotonic_;
}

void ManualClock::advance(Duration by)
{
    MutexLock lock(mutex_);
    wall_ += std::chrono::duration_cast<WallClockTime::duration>(by);
    monotonic_ += by;
}

void ManualClock::setNow(WallClockTime wall)
{
    MutexLock lock(mutex_);
    wall_ = wall;
}

} // namespace platform
