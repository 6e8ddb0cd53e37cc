/*
 * Keeps tasks in a min-heap (std::greater over deadline, then push sequence) under one mutex, with
 * a condition variable that push, stop and close signal. stop() makes waits and takes return
 * nothing but keeps the tasks, and resume() undoes it. close() also drops every task and makes
 * later pushes drop theirs.
 */
#include "platform/foundation/DelayedTaskQueue.h"

namespace platform {

void DelayedTaskQueue::push(MonotonicTime deadline, Task task)
{
    {
        MutexLock lock(mutex_);
        if (closed_)
            return; // `task` dies outside the lock
        entries_.push(Entry { deadline, nextSequence_++, std::move(task) });
    }
    changed_.notifyAll();
}

std::optional<Task> DelayedTaskQueue::waitForDue(const Clock& clock, const MonotonicTime* until)
{
    MutexLock lock(mutex_);
    // This loops because a wake may be spurious, or may come from a push with an earlier deadline
    // or a stop, so every condition is checked again.
    for (;;) {
        if (stopped_)
            return std::nullopt;
        auto now = clock.monotonicNow();
        if (!entries_.empty() && entries_.top().deadline <= now)
            return popEarliest();
        if (until && *until <= now)
            return std::nullopt;
        std::optional<MonotonicTime> wakeAt;
        if (!entries_.empty())
            wakeAt = entries_.top().deadline;
        // Sleeps until the earlier of the head's deadline and `until`: with the head due at 5 s
        // and `until` at 3 s, it wakes at 3 s and returns nothing.
        if (until && (!wakeAt || *until < *wakeAt))
            wakeAt = *until;
        if (wakeAt)
            changed_.waitUntil(mutex_, *wakeAt);
        else
            changed_.wait(mutex_);
    }
}

std::optional<Task> DelayedTaskQueue::takeDue(MonotonicTime limit)
{
    MutexLock lock(mutex_);
    if (stopped_ || entries_.empty() || entries_.top().deadline > limit)
        return std::nullopt;
    return popEarliest();
}

Task DelayedTaskQueue::popEarliest()
{
    // priority_queue::top() is const; the entry is popped right after.
    Task task = std::move(const_cast<Entry&>(entries_.top()).task);
    entries_.pop();
    return task;
}

std::optional<MonotonicTime> DelayedTaskQueue::nextDeadline()
{
    MutexLock lock(mutex_);
    if (stopped_ || entries_.empty())
        return std::nullopt;
    return entries_.top().deadline;
}

void DelayedTaskQueue::stop()
{
    {
        MutexLock lock(mutex_);
        stopped_ = true;
    }
    changed_.notifyAll();
}

void DelayedTaskQueue::close()
{
    decltype(entries_) discarded;
    {
        MutexLock lock(mutex_);
        stopped_ = true;
        closed_ = true;
        discarded.swap(entries_);
    }
    changed_.notifyAll();
    // The tasks die here, outside the lock: what they hold may post to this queue.
}

void DelayedTaskQueue::resume()
{
    MutexLock lock(mutex_);
    stopped_ = false;
}

} // namespace platform
