/*
 * Tests the dispatch queues, timers and main-queue checks against TestEnvironment's virtual time,
 * where every block runs on the test thread in deadline-then-submission order. Each test advances
 * time explicitly and checks which blocks have run by then. Other tests cover real threads posting
 * into the environment, Once across threads, and death tests showing that a main-queue-only entry
 * point aborts outside the main queue.
 */
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainQueueCheck.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::DispatchQueue;
using platform::TestEnvironment;
using platform::Timer;

TEST(VirtualTime, RunsTasksByDeadlineThenSubmissionAcrossQueues)
{
    TestEnvironment env;
    DispatchQueue serial("serial");
    DispatchQueue concurrent("concurrent", DispatchQueue::Attributes::concurrent);
    std::vector<std::string> order;

    // Submission order differs from deadline order: the two 20ms tasks tie and must run serial
    // first because it was posted first.
    serial.asyncAfter(20ms, [&] { order.push_back("serial 20ms"); });
    DispatchQueue::main().asyncAfter(10ms, [&] { order.push_back("main 10ms"); });
    concurrent.asyncAfter(20ms, [&] { order.push_back("concurrent 20ms"); });
    DispatchQueue::main().async([&] { order.push_back("main now"); });

    env.runUntilIdle();
    EXPECT_EQ(order, std::vector<std::string>({ "main now" }));
    // At 9ms nothing more is due; the extra 1ms reaches the 10ms main task exactly at its
    // deadline.
    env.fastForwardBy(9ms);
    EXPECT_EQ(order.size(), 1u);
    env.fastForwardBy(1ms);
    EXPECT_EQ(order.back(), "main 10ms");
    env.fastForwardBy(10ms);
    EXPECT_EQ(order, std::vector<std::string>({ "main now", "main 10ms", "serial 20ms", "concurrent 20ms" }));
}

TEST(VirtualTime, TaskSeesItsOwnDeadlineAsNow)
{
    TestEnvironment env;
    auto start = platform::clock().monotonicNow();
    platform::Duration seen {};
    // The task runs during a one-minute jump, yet it reads the clock as exactly 3s past the start,
    // because the clock stops at each task's deadline.
    DispatchQueue::main().asyncAfter(3s, [&] { seen = platform::clock().monotonicNow() - start; });
    env.fastForwardBy(1min);
    EXPECT_EQ(seen, 3s);
    EXPECT_EQ(platform::clock().monotonicNow() - start, 1min);
}

TEST(VirtualTime, SyncRunsInlineAndWallClockFollows)
{
    TestEnvironment env;
    auto wallBefore = platform::clock().now();
    bool ran = false;
    // The sync runs inline on the test thread; it does not wait for a later drain.
    DispatchQueue("peripheral").sync([&] { ran = true; });
    EXPECT_TRUE(ran);
    env.fastForwardBy(90s);
    // The wall clock moves with the virtual monotonic clock.
    EXPECT_EQ(platform::clock().now() - wallBefore, 90s);
}

// The blocks all run on the test thread, yet a sync that would wait for itself
// on real threads is refused here too, so such a deadlock shows in any test.
TEST(VirtualTime, SyncThatWouldWaitForItselfIsRefusedAsOnRealThreads)
{
    TestEnvironment env;
    DispatchQueue serial("serial");
    auto refused = [](const DispatchQueue& queue) {
        try {
            queue.sync([] {});
        } catch (const std::logic_error&) {
            return true;
        }
        return false;
    };
    std::vector<bool> fromSerialBlock;
    // Inside the serial block the serial queue is held, so sync onto it is refused, while sync
    // onto main runs inline.
    serial.async([&] { fromSerialBlock = { refused(serial), refused(DispatchQueue::main()) }; });
    env.runUntilIdle();
    EXPECT_EQ(fromSerialBlock, (std::vector<bool> { true, false }));
    // Outside any block the test thread plays the main thread, so it holds the main queue and a
    // sync onto main is refused.
    EXPECT_TRUE(refused(DispatchQueue::main()));
    EXPECT_FALSE(refused(serial));
}

TEST(VirtualTime, RepeatingTimerTicksUntilInvalidated)
{
    TestEnvironment env;
    int ticks = 0;
    // Ticks at each multiple of 300ms: 300ms after the first two steps, then the extra 3s brings
    // the total to 3300ms, or 11 ticks.
    auto timer = Timer::scheduledTimer(300ms, true, [&](Timer&) { ++ticks; });

    env.fastForwardBy(299ms);
    EXPECT_EQ(ticks, 0);
    env.fastForwardBy(1ms);
    EXPECT_EQ(ticks, 1);
    env.fastForwardBy(3s);
    EXPECT_EQ(ticks, 11);

    timer->invalidate();
    env.fastForwardBy(3s);
    EXPECT_EQ(ticks, 11);
    // No task is left queued once the timer is invalidated.
    EXPECT_EQ(env.pendingTaskCount(), 0u);
}

TEST(VirtualTime, OneShotTimerFiresOnceAndInvalidatesItself)
{
    TestEnvironment env;
    int fired = 0;
    auto timer = Timer::scheduledTimer(1s, false, [&](Timer&) { ++fired; });
    env.fastForwardBy(5s);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
}

TEST(VirtualTime, TimerMayInvalidateItselfFromItsAction)
{
    TestEnvironment env;
    int ticks = 0;
    // The returned timer is dropped, yet it keeps ticking. It ticks at 100, 200 and 300ms and
    // stops there, where a full second would otherwise give 10 ticks.
    Timer::scheduledTimer(100ms, true, [&](Timer& timer) {
        if (++ticks == 3)
            timer.invalidate();
    });
    env.fastForwardBy(1s);
    EXPECT_EQ(ticks, 3);
}

TEST(VirtualTime, RunUntilWaitsForWorkPostedByOtherThreads)
{
    TestEnvironment env;
    bool delivered = false;
    std::thread worker([] { DispatchQueue::main().async([] {}); });
    // This sync blocks the second thread until the test thread runs the block, so runUntil must
    // wait in real time for it.
    std::thread second([&] { DispatchQueue::main().sync([&] { delivered = true; }); });
    EXPECT_TRUE(env.runUntil([&] { return delivered; }));
    // Joined only after runUntil has run the sync block; before that, the second thread is still
    // waiting inside sync.
    worker.join();
    second.join();
}

TEST(Once, RunsItsBlockOnceAcrossThreads)
{
    platform::Once once;
    std::atomic<int> runs = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { once.run([&] { ++runs; }); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(runs.load(), 1);
}

namespace {

void mainQueueOnlyEntryPoint()
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
}

} // namespace

// A main-queue-only entry point accepts the main queue, and a block that a
// main-queue block waits for with sync(); anything else aborts, naming it.
TEST(MainQueueCheckDeathTest, EntryPointOffTheMainQueueAborts)
{
    // Without debug checks the macro does nothing, so there would be no death to observe.
    if (!PLATFORM_DCHECK_IS_ON)
        GTEST_SKIP() << "built without debug checks";
    // The threadsafe style re-executes the test binary in the child instead of running the
    // statement in a plain fork of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* message = "mainQueueOnlyEntryPoint.* runs on the main queue only, and was called off it";

    {
        TestEnvironment env;
        DispatchQueue serial("serial");
        DispatchQueue concurrent("concurrent", DispatchQueue::Attributes::concurrent);
        int ran = 0;
        // The test thread outside any block counts as the main queue.
        mainQueueOnlyEntryPoint();
        DispatchQueue::main().async([&] {
            mainQueueOnlyEntryPoint();
            // running_ is then [main, serial], so the check still passes inside the serial block.
            serial.sync([&] { mainQueueOnlyEntryPoint(); });
            ++ran;
        });
        serial.async([&] {
            // The main block run from a serial block leaves running_ as [serial, main], which also
            // passes.
            DispatchQueue::main().sync([&] { mainQueueOnlyEntryPoint(); });
            ++ran;
        });
        env.runUntilIdle();
        EXPECT_EQ(ran, 2);

        // A serial block on its own holds no main entry, so the check aborts.
        EXPECT_DEATH(
            {
                serial.async([] { mainQueueOnlyEntryPoint(); });
                env.runUntilIdle();
            },
            message);
        // A concurrent block aborts too, here only once virtual time reaches its deadline.
        EXPECT_DEATH(
            {
                concurrent.asyncAfter(1s, [] { mainQueueOnlyEntryPoint(); });
                env.fastForwardBy(1s);
            },
            message);
    }
    // On the system scheduler, another thread.
    EXPECT_DEATH(std::thread(mainQueueOnlyEntryPoint).join(), message);
}
