// The production scheduler on real threads. These tests wait on real events
// only; nothing here measures time.
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/QueueHost.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::DispatchQueue;

namespace {

// Whether a sync on `queue` from here ran its block or was refused.
std::string syncOutcome(const DispatchQueue& queue)
{
    // The four outcomes tell a refusal before the block starts apart from a throw after it ran.
    bool ran = false;
    try {
        queue.sync([&] { ran = true; });
    } catch (const std::logic_error&) {
        return ran ? "ran and threw" : "refused";
    }
    return ran ? "ran" : "neither";
}

} // namespace

TEST(SystemScheduler, SerialQueueRunsBlocksOneAtATimeInOrder)
{
    DispatchQueue queue("serial");
    std::vector<int> order;
    std::atomic<int> running = 0;
    bool overlapped = false;
    // fetch_add returns the count from before the increment, so a nonzero value means another
    // block was still running.
    for (int i = 0; i < 200; ++i)
        queue.async([&, i] {
            if (running.fetch_add(1) != 0)
                overlapped = true;
            order.push_back(i);
            running.fetch_sub(1);
        });
    // On a serial queue this empty sync returns only after all 200 earlier blocks, so order can be
    // read here without a lock.
    queue.sync([] {});
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_FALSE(overlapped);
}

TEST(SystemScheduler, SyncRunsOnTheCallersThreadAfterEarlierBlocks)
{
    DispatchQueue queue("peripheral");
    std::atomic<bool> earlierDone = false;
    queue.async([&] { earlierDone = true; });
    std::thread::id ranOn;
    bool sawEarlier = false;
    // The block runs on this thread, and only after the earlier async block, because the sync
    // waits for its place in the queue.
    queue.sync([&] {
        ranOn = std::this_thread::get_id();
        sawEarlier = earlierDone;
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(sawEarlier);
}

TEST(SystemScheduler, QueueReleasedByItsOwnBlockFinishesThatBlockAndDropsTheRest)
{
    auto queue = std::make_unique<DispatchQueue>("self-releasing");
    std::promise<void> go;
    std::promise<void> finished;
    std::promise<bool> droppedAfterRunning;
    std::atomic<bool> laterRan = false;
    // Fires when the queue lets go of the second block, run or not.
    std::shared_ptr<void> dropWitness(nullptr, [&](void*) { droppedAfterRunning.set_value(laterRan.load()); });

    // The first block waits for go, so the second block is queued and the test's copy of the
    // witness is dropped before the queue is reset from inside its own block.
    queue->async([&, started = go.get_future().share()] {
        started.wait();
        queue.reset();
        finished.set_value();
    });
    queue->async([&laterRan, dropWitness] { laterRan = true; });
    dropWitness.reset();
    go.set_value();

    finished.get_future().wait();
    // False means the second block was dropped without running, while the block that released the
    // queue still finished.
    EXPECT_FALSE(droppedAfterRunning.get_future().get());
}

// Each call where the thread would wait for itself; the block must not run.
TEST(SystemScheduler, SyncThatWouldWaitForItselfIsRefused)
{
    DispatchQueue serial("serial");
    DispatchQueue other("other");
    DispatchQueue concurrent("concurrent", DispatchQueue::Attributes::concurrent);

    std::promise<std::vector<std::string>> fromSerialBlock;
    serial.async([&] {
        // Only the serial queue whose block is running is held; syncs on the other two queues run.
        fromSerialBlock.set_value({ syncOutcome(serial), syncOutcome(other), syncOutcome(concurrent) });
    });
    EXPECT_EQ(fromSerialBlock.get_future().get(), (std::vector<std::string> { "refused", "ran", "ran" }));

    std::promise<std::string> fromConcurrentBlock;
    // A concurrent queue is never held, so a sync from one of its own blocks runs at once.
    concurrent.async([&] { fromConcurrentBlock.set_value(syncOutcome(concurrent)); });
    EXPECT_EQ(fromConcurrentBlock.get_future().get(), "ran");

    // A sync holds its queue on the caller's thread, through syncs on other queues too.
    std::vector<std::string> insideSync;
    // The hold lasts through the nested sync on other, so the inner attempt on serial is refused
    // too.
    serial.sync([&] {
        insideSync.push_back(syncOutcome(serial));
        other.sync([&] { insideSync.push_back(syncOutcome(serial)); });
    });
    EXPECT_EQ(insideSync, (std::vector<std::string> { "refused", "refused" }));

    // The main thread drains the main queue, so it holds it; refusals leave the queues usable.
    EXPECT_EQ(syncOutcome(DispatchQueue::main()), "refused");
    // A refusal throws before anything is posted, so the queue stays usable afterwards.
    EXPECT_EQ(syncOutcome(serial), "ran");
}

// A thread with a loop of its own runs the blocks of the queues it hosts.
TEST(SystemScheduler, HostedQueuesRunOnTheHostThreadInOrderAndAreHeldThere)
{
    std::mutex mutex;
    std::condition_variable wakeUp;
    bool woken = false;
    std::atomic<bool> stopping = false;
    // The wake callback sets woken under the mutex, so a post made between runDueBlocks and the
    // wait still wakes the thread.
    platform::QueueHost host([&] {
        std::lock_guard lock(mutex);
        woken = true;
        wakeUp.notify_one();
    });
    std::thread hostThread([&] {
        host.attachToThisThread();
        // stopping is read once per round; the test sets it and then posts an empty block so the
        // thread wakes and sees it.
        while (!stopping) {
            auto nextBlock = host.runDueBlocks();
            std::unique_lock lock(mutex);
            if (nextBlock)
                wakeUp.wait_until(lock, *nextBlock, [&] { return woken; });
            else
                wakeUp.wait(lock, [&] { return woken; });
            woken = false;
        }
    });

    auto first = host.makeQueue("first");
    auto second = host.makeQueue("second");
    std::vector<std::pair<std::string, std::thread::id>> ran;
    std::promise<std::string> lastOutcome;
    first.async([&] { ran.emplace_back("first", std::this_thread::get_id()); });
    second.async([&] { ran.emplace_back("second", std::this_thread::get_id()); });
    // The 1 ms delay gives the block a deadline, which exercises the wait_until path. It is posted
    // to first after second's block, so it runs last.
    first.asyncAfter(1ms, [&] {
        ran.emplace_back("later", std::this_thread::get_id());
        // The host thread holds every queue it hosts.
        lastOutcome.set_value(syncOutcome(second));
    });
    EXPECT_EQ(lastOutcome.get_future().get(), "refused");
    // From the test thread second is not held, so the sync is accepted and its placeholder runs on
    // the host thread.
    EXPECT_EQ(syncOutcome(second), "ran");

    stopping = true;
    first.async([] {});
    hostThread.join();
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[0].first, "first");
    EXPECT_EQ(ran[1].first, "second");
    EXPECT_EQ(ran[2].first, "later");
    // All three blocks ran on one thread, and the check below shows it is not the test's own
    // thread.
    for (const auto& [label, thread] : ran)
        EXPECT_EQ(thread, ran[0].second) << label;
    EXPECT_NE(ran[0].second, std::this_thread::get_id());
}

// A session may keep its queue after the transport that hosted it is gone.
TEST(SystemScheduler, QueueOutlivingItsHostDropsWhatIsPostedToIt)
{
    std::optional<DispatchQueue> queue;
    std::promise<bool> dropped;
    {
        platform::QueueHost host([] {});
        // The first post happens while the host is alive; the block below is posted only after the
        // host is gone.
        queue = host.makeQueue("orphan");
        queue->async([] {});
    }
    // Fires when the queue lets go of the block, which never runs.
    auto ran = std::make_shared<bool>(false);
    // ran is captured by value, so the deleter can still read the flag after the queue has dropped
    // the block.
    std::shared_ptr<void> witness(nullptr, [&, ran](void*) { dropped.set_value(*ran); });
    queue->async([ran, witness] { *ran = true; });
    witness.reset();
    EXPECT_FALSE(dropped.get_future().get());
}

TEST(SystemScheduler, ConcurrentQueueRunsEveryBlock)
{
    DispatchQueue queue("BLEQueue", DispatchQueue::Attributes::concurrent);
    std::atomic<int> count = 0;
    std::promise<void> allDone;
    for (int i = 0; i < 100; ++i)
        queue.asyncAfter(1ms, [&] {
            if (++count == 100)
                allDone.set_value();
        });
    allDone.get_future().wait();
    EXPECT_EQ(count.load(), 100);
}

TEST(SystemScheduler, MainRunLoopDrainsMainQueueAndTimers)
{
    ASSERT_EQ(&platform::RunLoop::current(), &platform::RunLoop::main());
    int ticks = 0;
    bool asyncRan = false;
    DispatchQueue::main().async([&] { asyncRan = true; });
    // true makes the timer repeat. On the third tick it invalidates itself and stops the loop, so
    // run() below returns, after the loop has also drained the async block.
    platform::Timer::scheduledTimer(1ms, true, [&](platform::Timer& timer) {
        if (++ticks == 3) {
            timer.invalidate();
            platform::RunLoop::main().stop();
        }
    });
    platform::RunLoop::main().run();
    EXPECT_TRUE(asyncRan);
    EXPECT_EQ(ticks, 3);
}

TEST(SystemScheduler, AMainQueueSyncFromAnotherThreadRunsOnTheMainQueue)
{
    ASSERT_TRUE(platform::scheduler().isOnMainQueue());
    std::atomic<bool> onMainBefore { true };
    std::atomic<bool> onMainInSync { false };
    // The worker's sync places a placeholder on the main queue, which only the main run loop
    // started below can reach. The worker's async stop is what ends that run.
    std::thread worker([&] {
        onMainBefore = platform::scheduler().isOnMainQueue();
        DispatchQueue::main().sync([&] { onMainInSync = platform::scheduler().isOnMainQueue(); });
        DispatchQueue::main().async([] { platform::RunLoop::main().stop(); });
    });
    platform::RunLoop::main().run();
    worker.join();
    EXPECT_FALSE(onMainBefore);
    EXPECT_TRUE(onMainInSync);
}

TEST(SystemScheduler, OtherThreadsHaveTheirOwnRunLoop)
{
    platform::RunLoop* seen = nullptr;
    // Each thread's current run loop differs from the main one; only the addresses are compared.
    std::thread([&] { seen = &platform::RunLoop::current(); }).join();
    EXPECT_NE(seen, &platform::RunLoop::main());
}
