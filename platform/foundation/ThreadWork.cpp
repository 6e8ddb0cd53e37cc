/*
 * Counts outstanding thread work in one atomic and, each time some ends, calls the registered
 * observer under a mutex; the observer can be replaced or cleared from any thread.
 */
#include "platform/foundation/ThreadWork.h"

#include "platform/foundation/Mutex.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<std::size_t> outstanding { 0 };

struct EndedObserver {
    Mutex mutex;
    std::function<void()> observer GUARDED_BY(mutex);
};

EndedObserver& endedObserver()
{
    // Never deleted, so it stays usable from any thread until the process exits.
    static auto* shared = new EndedObserver;
    return *shared;
}

} // namespace

void beginThreadWork()
{
    outstanding.fetch_add(1);
}

void endThreadWork()
{
    outstanding.fetch_sub(1);
    auto& ended = endedObserver();
    MutexLock lock(ended.mutex);
    if (ended.observer)
        ended.observer();
}

std::size_t threadWorkOutstanding()
{
    return outstanding.load();
}

void setThreadWorkEndedObserver(std::function<void()> observer)
{
    auto& ended = endedObserver();
    MutexLock lock(ended.mutex);
    ended.observer = std::move(observer);
}

} // namespace platform
