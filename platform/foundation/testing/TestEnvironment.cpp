/*
 * Puts a test on virtual time by acting as the installed Scheduler: every posted block goes into
 * one priority queue, ordered by deadline and then by a submission counter, and runs on the test
 * thread only when runUntilIdle, fastForwardBy, runUntil or runWithTimeUntil drains it. Taking a
 * due task moves the ManualClock up to that task's deadline, so the task sees its own deadline as
 * now. A stack of running queues lets holds() and isOnMainQueue() behave as real queues would,
 * even though everything shares one thread. Other threads only post under the mutex and signal a
 * condition variable, or wake GLib's default context, so the test thread can wait for them in real
 * time. Construction also builds a throwaway data folder and main bundle, switches the time zone,
 * and installs the scheduler; destruction undoes the observer, scheduler and time zone and deletes
 * the folder.
 */
#include "platform/foundation/testing/TestEnvironment.h"

#include "platform/foundation/AppPaths.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ThreadWork.h"
#include "platform/foundation/TimeZone.h"
#include "platform/sim/SimulatedPhone.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace platform {

// A test that constructs the environment without an argument starts here, so formatting tests can
// expect fixed strings.
WallClockTime TestEnvironment::defaultStart()
{
    // 2024-05-06 04:45:07 UTC.
    return WallClockTime(std::chrono::seconds(1714970707));
}

// The thread that constructs the environment becomes the test thread, and isMainThread() compares
// against it for the environment's whole life.
TestEnvironment::TestEnvironment(WallClockTime start)
    : clock_(start)
    , testThread_(std::this_thread::get_id())
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tolven-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in the buffer itself, so pattern holds the real folder
    // name once the call succeeds.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    root_ = pattern;
    dataFolder_ = root_ / "data";
    bundleFolder_ = root_ / "bundle";
    std::filesystem::create_directories(dataFolder_);
    std::filesystem::create_directories(bundleFolder_);
    info_ = { { "CFBundleIdentifier", PlistValue("com.brantwick.tolven.tests") },
        { "CFBundleShortVersionString", PlistValue("1.0.0") } };
    // Writes Info.plist before the folder becomes the main bundle, so the bundle already has an
    // identifier and a version when a test first looks it up.
    writeInfo();
    setDataRoot(dataFolder_);
    Bundle::setMainBundlePath(bundleFolder_);
    // The zone in force before the test is kept, so the destructor can put it back.
    previousTimeZone_ = currentTimeZoneIdentifier();
    setCurrentTimeZoneIdentifier("Asia/Seoul");
    // installScheduler returns the scheduler it replaces, and the destructor reinstalls it.
    previous_ = installScheduler(this);
    // Runs on whichever thread ends its work. It bumps the counter and wakes both kinds of waiter,
    // so a runUntil() that is waiting re-checks `done` even when that work posted nothing.
    setThreadWorkEndedObserver([this] {
        MutexLock lock(mutex_);
        ++threadWorkEnded_;
        posted_.notifyAll();
        if (runsGLibMainContext_)
            g_main_context_wakeup(g_main_context_default());
    });
    // Tests run on the simulated phone unless they install devices of their own.
    installSimulatedPhone();
}

TestEnvironment::~TestEnvironment()
{
    // The observer captures `this`, so it is cleared first; work that ends on another thread
    // afterwards no longer reaches a destroyed environment.
    setThreadWorkEndedObserver({});
    installScheduler(previous_);
    setCurrentTimeZoneIdentifier(previousTimeZone_);
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(root_, error);
}

void TestEnvironment::post(const std::shared_ptr<QueueIdentity>& queue, Duration delay, Task task)
{
    // Notifying under the lock: once the test thread has seen the task, the
    // poster no longer touches the environment, which the test may then destroy.
    MutexLock lock(mutex_);
    // A negative delay counts as zero. A zero delay gives the current time as the deadline, which
    // makes the task due at the next runUntilIdle().
    auto deadline = clock_.monotonicNow() + std::max(delay, Duration::zero());
    // The sequence breaks ties between equal deadlines, so tasks due at the same moment run in the
    // order they were posted, whatever their queue.
    entries_.push(Entry { deadline, nextSequence_++, std::move(task), queue });
    posted_.notifyAll();
    if (runsGLibMainContext_)
        g_main_context_wakeup(g_main_context_default());
}

void TestEnvironment::runSync(const std::shared_ptr<QueueIdentity>& queue, Task task)
{
    // On the test thread the block runs at once, nested inside whatever block is running, with its
    // queue pushed onto running_.
    if (isMainThread()) {
        // As on the system scheduler, where such a call would wait for itself.
        if (holds(queue))
            throw std::logic_error("sync on " + queue->label + " from a thread that holds it would never return");
        // Pushing the queue is what lets a sync made inside this block see the queue as held, and
        // lets a main-queue check pass inside a main block.
        runHolding(queue, task);
        return;
    }
    // Another thread waits for the test thread to run the block.
    postAndWait(queue, std::move(task));
}

bool TestEnvironment::isMainThread() const
{
    return std::this_thread::get_id() == testThread_;
}

bool TestEnvironment::isOnMainQueue() const
{
    // Another thread is never on the main queue, even while it is inside a sync block.
    if (!isMainThread())
        return false;
    // Outside any block the test thread plays the main thread.
    return running_.empty() || std::any_of(running_.begin(), running_.end(), [](const auto& running) {
        auto queue = running.lock();
        return queue && queue->kind == QueueKind::main;
    });
}

void TestEnvironment::runLoop(const std::shared_ptr<QueueIdentity>&, const MonotonicTime* until)
{
    // A loop with a deadline costs virtual time only, up to that deadline, and a deadline already
    // past moves nothing. A loop without one just drains the due tasks instead of spinning
    // forever.
    if (until)
        fastForwardBy(std::max(*until - clock_.monotonicNow(), Duration::zero()));
    else
        runUntilIdle();
}

bool TestEnvironment::holds(const std::shared_ptr<QueueIdentity>& queue) const
{
    // A concurrent queue is never held, so a sync onto it from one of its own blocks runs inline.
    if (queue->kind == QueueKind::concurrent)
        return false;
    // Outside any block the test thread plays the main thread, which holds the main queue.
    if (queue->kind == QueueKind::main && running_.empty())
        return true;
    // Expired queues lock to null and match nothing. For example, from inside a serial block,
    // holds(serial) is true and holds(main) is false, because running_ is not empty and holds no
    // main entry.
    return std::any_of(running_.begin(), running_.end(), [&](const auto& running) { return running.lock() == queue; });
}

void TestEnvironment::runHolding(const std::weak_ptr<QueueIdentity>& queue, const Task& task)
{
    running_.push_back(queue);
    // The pop on the throwing path keeps running_ balanced, so an exception that escapes a task
    // leaves no stale entry to affect later holds() and isOnMainQueue() results.
    try {
        task();
    } catch (...) {
        running_.pop_back();
        throw;
    }
    running_.pop_back();
}

std::optional<TestEnvironment::DueTask> TestEnvironment::takeDueBy(MonotonicTime limit)
{
    MutexLock lock(mutex_);
    // Tasks due after `limit` stay queued, and the clock is left alone.
    if (entries_.empty() || entries_.top().deadline > limit)
        return std::nullopt;
    auto deadline = entries_.top().deadline;
    // top() is const. Moving the task and queue out is sound because the heap's pop() compares
    // only deadline and sequence, and neither of those is moved.
    auto& top = const_cast<Entry&>(entries_.top());
    DueTask due { std::move(top.task), std::move(top.queue) };
    entries_.pop();
    auto now = clock_.monotonicNow();
    // The clock only moves forward. A task posted with a zero delay during a fast-forward has a
    // deadline equal to now, so the clock does not move back to it.
    if (deadline > now)
        clock_.advance(deadline - now);
    return due;
}

void TestEnvironment::runUntilIdle()
{
    // The limit is re-read on each pass. A task that posts with zero delay is picked up in the
    // same call, while one posted with any delay waits for time to pass.
    while (auto due = takeDueBy(clock_.monotonicNow()))
        runHolding(due->queue, due->task);
}

void TestEnvironment::fastForwardBy(Duration duration)
{
    auto target = clock_.monotonicNow() + duration;
    // Each task is taken against the fixed target, and takeDueBy moves the clock to that task's
    // deadline. With the target at 20ms, a task due at 10ms runs at 10ms and can post another for
    // 15ms, which also runs in this call.
    while (auto due = takeDueBy(target))
        runHolding(due->queue, due->task);
    auto now = clock_.monotonicNow();
    // The clock then goes the rest of the way to the target, even when no task fell due.
    if (target > now)
        clock_.advance(target - now);
}

bool TestEnvironment::runUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout)
{
    auto giveUp = std::chrono::steady_clock::now() + realTimeout;
    for (;;) {
        // Due tasks run before `done` is checked, so work already queued counts without any real
        // wait.
        runUntilIdle();
        if (done())
            return true;
        if (runsGLibMainContext_) {
            if (std::chrono::steady_clock::now() >= giveUp)
                return done();
            waitWithGLib(giveUp);
            continue;
        }
        MutexLock lock(mutex_);
        const auto endedBefore = threadWorkEnded_;
        auto wake = [&]() REQUIRES(mutex_) {
            // A task posted by another thread wakes the wait only if it is due. A delayed post
            // does not, because runUntil never lets virtual time pass.
            return threadWorkEnded_ != endedBefore
                || (!entries_.empty() && entries_.top().deadline <= clock_.monotonicNow());
        };
        while (!wake()) {
            // A timeout that races with a late post is checked once more before giving up.
            if (posted_.waitUntil(mutex_, giveUp) == std::cv_status::timeout && !wake()) {
                lock.unlock();
                return done();
            }
        }
    }
}

bool TestEnvironment::runWithTimeUntil(const std::function<bool()>& done, Duration step, Duration limit)
{
    // The real wait ends early once no thread work is outstanding, so virtual time goes on without
    // idling for the whole step.
    auto settled = [&] { return done() || threadWorkOutstanding() == 0; };
    // The step is rounded up to whole milliseconds for the real-time wait; for example, 1500
    // microseconds becomes 2ms.
    const auto realStep = std::chrono::ceil<std::chrono::milliseconds>(step);
    // `limit` is inclusive: with a 50ms step and a 20s limit, passed takes the 401 values from 0
    // to 20s, so virtual time can go 20.05s ahead before the final check.
    for (Duration passed {}; passed <= limit; passed += step) {
        runUntil(settled, realStep);
        if (done())
            return true;
        fastForwardBy(step);
    }
    return done();
}

void TestEnvironment::waitWithGLib(std::chrono::steady_clock::time_point giveUp)
{
    auto* context = g_main_context_default();
    // A non-blocking pass first, so an event that is already pending gets dispatched without a
    // wait.
    if (g_main_context_iteration(context, FALSE))
        return;
    {
        MutexLock lock(mutex_);
        // A task that is due returns at once to runUntil(), which runs it.
        if (!entries_.empty() && entries_.top().deadline <= clock_.monotonicNow())
            return;
    }
    // A post after the check above wakes the context, so the wait below ends at once.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
    // A giveUp that has already passed gives a zero-length timeout, never a negative one.
    auto* deadline = g_timeout_source_new(static_cast<guint>(std::max<std::int64_t>(left.count(), 0)));
    g_source_set_callback(
        deadline, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    g_source_attach(deadline, context);
    // Blocks until the timeout source fires, some other source dispatches, or a post wakes the
    // context.
    g_main_context_iteration(context, TRUE);
    g_source_destroy(deadline);
    g_source_unref(deadline);
}

std::size_t TestEnvironment::pendingTaskCount() const
{
    MutexLock lock(mutex_);
    // Counts tasks whose deadline is still in the future as well as those that are due.
    return entries_.size();
}

void TestEnvironment::setInfoValue(const std::string& key, PlistValue value)
{
    // The whole Info.plist is rewritten on every change, holding every key set so far.
    info_.insert_or_assign(key, std::move(value));
    writeInfo();
}

void TestEnvironment::removeInfoValue(const std::string& key)
{
    info_.erase(key);
    writeInfo();
}

void TestEnvironment::writeInfo()
{
    // The atomic write means a reader sees either the old file or the new one, never a partly
    // written file.
    writeFileAtomically(bundleFolder_ / "Info.plist", serializePropertyList(PlistValue(info_)));
}

void TestEnvironment::setLocalizedString(
    const std::string& key, const std::string& translation, const std::string& table)
{
    auto file = bundleFolder_ / (table + ".strings");
    PlistValue::Dictionary strings;
    // A table that is missing, unreadable or not a dictionary is replaced by one holding only the
    // new key.
    if (auto stored = readPropertyListFile(file); stored && stored->is<PlistValue::Dictionary>())
        strings = *stored->get<PlistValue::Dictionary>();
    strings.insert_or_assign(key, PlistValue(translation));
    writeFileAtomically(file, serializePropertyList(PlistValue(strings)));
}

} // namespace platform
