#pragma once

#include "platform/foundation/ThreadAnnotations.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

// A std::mutex that clang's thread-safety analysis knows as a lock, so that
// state marked GUARDED_BY(it) is only touched while it is held.
class CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }

    // Tells the analysis that the caller holds this lock where it cannot see
    // it (a callback that the lock's holder runs).
    void assertHeld() const ASSERT_CAPABILITY(this) { }

private:
    friend class ConditionVariable;
    std::mutex mutex_;
};

// Holds a Mutex for the scope it lives in. unlock() lets it go early, for
// work that must run outside the lock (a callback, a notification).
class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex)
        : mutex_(mutex)
    {
        mutex_.lock();
    }
    ~MutexLock() RELEASE()
    {
        if (held_)
            mutex_.unlock();
    }

    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void unlock() RELEASE()
    {
        mutex_.unlock();
        held_ = false;
    }

private:
    Mutex& mutex_;
    bool held_ = true;
};

// A recursive mutex, for a lock whose holder calls code that takes it again
// (a library's callbacks that run inside its dispatch). The analysis does not
// model taking it twice: in one function body that would be reported, so
// re-entry happens only through calls it does not follow.
class CAPABILITY("mutex") RecursiveMutex {
public:
    RecursiveMutex() = default;
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }
    void assertHeld() const ASSERT_CAPABILITY(this) { }

private:
    std::recursive_mutex mutex_;
};

class SCOPED_CAPABILITY RecursiveMutexLock {
public:
    explicit RecursiveMutexLock(RecursiveMutex& mutex) ACQUIRE(mutex)
        : mutex_(mutex)
    {
        mutex_.lock();
    }
    ~RecursiveMutexLock() RELEASE() { mutex_.unlock(); }

    RecursiveMutexLock(const RecursiveMutexLock&) = delete;
    RecursiveMutexLock& operator=(const RecursiveMutexLock&) = delete;

private:
    RecursiveMutex& mutex_;
};

// A std::condition_variable for a Mutex. Waiting needs the mutex held; it is
// held again when the wait returns, as with std::condition_variable. Callers
// loop on their condition themselves, under the lock the analysis sees:
//   while (!ready_) readyChanged_.wait(mutex_);
class ConditionVariable {
public:
    void notifyOne() { condition_.notify_one(); }
    void notifyAll() { condition_.notify_all(); }

    void wait(Mutex& mutex) REQUIRES(mutex)
    {
        std::unique_lock lock(mutex.mutex_, std::adopt_lock);
        condition_.wait(lock);
        lock.release();
    }

    // Returns std::cv_status::timeout once `deadline` has passed.
    template<typename Clock, typename Duration>
    std::cv_status waitUntil(Mutex& mutex, const std::chrono::time_point<Clock, Duration>& deadline) REQUIRES(mutex)
    {
        std::unique_lock lock(mutex.mutex_, std::adopt_lock);
        auto status = condition_.wait_until(lock, deadline);
        lock.release();
        return status;
    }

private:
    std::condition_variable condition_;
};

} // namespace platform
