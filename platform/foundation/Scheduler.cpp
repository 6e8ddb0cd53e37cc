/*
 * Holds which scheduler is in effect: an atomically swapped installed pointer that falls back to a
 * lazily made system scheduler. It also holds the post-and-wait helper that runSync
 * implementations use.
 */
#include "platform/foundation/Scheduler.h"

#include "platform/foundation/threaded/SystemScheduler.h"

#include <atomic>
#include <future>

namespace platform {

namespace {

Scheduler& systemScheduler()
{
    // Never destroyed: queue threads may still read its clock while the process exits.
    static auto* instance = new SystemScheduler;
    return *instance;
}

std::atomic<Scheduler*> installed { nullptr };

} // namespace

void Scheduler::postAndWait(const std::shared_ptr<QueueIdentity>& queue, Task task)
{
    std::promise<void> done;
    auto finished = done.get_future();
    // The lambda captures locals by reference, which holds only because finished.get() below keeps
    // this frame alive until the task has run; a thrown exception is carried back to the caller
    // through the promise.
    post(queue, Duration::zero(), [&] {
        try {
            task();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get();
}

Scheduler& scheduler()
{
    auto* current = installed.load(std::memory_order_acquire);
    return current ? *current : systemScheduler();
}

Scheduler* installScheduler(Scheduler* replacement)
{
    return installed.exchange(replacement, std::memory_order_acq_rel);
}

Clock& clock()
{
    return scheduler().clock();
}

} // namespace platform
