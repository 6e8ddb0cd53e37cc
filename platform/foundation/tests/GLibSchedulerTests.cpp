// The main queue on GLib's main context, on real threads. These tests wait
// on real events only; nothing here measures time.
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/glib/GLibScheduler.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::DispatchQueue;
using platform::RunLoop;

namespace {

// Installs a real GLibScheduler for the length of each test and reinstalls the previous scheduler
// when the fixture is destroyed.
class GLibSchedulerTest : public ::testing::Test {
protected:
    GLibSchedulerTest() { previous_ = platform::installScheduler(&scheduler_); }
    ~GLibSchedulerTest() override { platform::installScheduler(previous_); }

    platform::GLibScheduler scheduler_;
    platform::Scheduler* previous_ = nullptr;
};

} // namespace

TEST_F(GLibSchedulerTest, MainQueueBlocksAndGLibSourcesTakeTurnsOnTheMainThread)
{
    std::vector<std::string> order;
    bool allOnMain = true;
    // The fourth recorded event stops the loop, so run() returns once every source has fired.
    auto record = [&](std::string what) {
        allOnMain = allOnMain && platform::scheduler().isMainThread();
        order.push_back(std::move(what));
        if (order.size() == 4)
            RunLoop::main().stop();
    };
    DispatchQueue::main().asyncAfter(50ms, [&] { record("later"); });
    DispatchQueue::main().async([&] { record("first"); });
    std::thread poster([&] { DispatchQueue::main().async([&] { record("from a thread"); }); });
    // Joined before the loop runs, so the thread's post is already queued behind "first" when the
    // loop starts.
    poster.join();
    auto* recordPointer = &record;
    // The idle callback gets a pointer to `record`, which stays valid because run() below returns
    // before the lambda goes out of scope.
    g_idle_add_once([](gpointer data) { (*static_cast<decltype(recordPointer)>(data))("glib"); }, recordPointer);

    RunLoop::main().run();
    EXPECT_TRUE(allOnMain);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], "first");
    EXPECT_EQ(order[1], "from a thread");
    // Only the presence of the GLib event is checked; its place relative to the delayed block is
    // not.
    EXPECT_NE(std::find(order.begin(), order.end(), "glib"), order.end());

    // A deadline with nothing to do ends the loop.
    RunLoop::main().runFor(10ms);

    // A block may run the loop itself, and later blocks still run in it.
    bool nested = false;
    // The inner block can run only inside the nested runFor, so `nested` being set shows that
    // blocks are dispatched in a nested loop.
    DispatchQueue::main().async([&] {
        DispatchQueue::main().async([&] {
            nested = true;
            RunLoop::main().stop();
        });
        RunLoop::main().runFor(10s);
    });
    RunLoop::main().run();
    EXPECT_TRUE(nested);
}

TEST_F(GLibSchedulerTest, SyncFromAnotherThreadWaitsForTheMainLoop)
{
    // From the main thread, a sync onto main would wait for itself, so it throws.
    EXPECT_THROW(DispatchQueue::main().sync([] {}), std::logic_error);
    bool ranOnMain = false;
    std::thread caller([&] {
        // Blocks the caller thread until run() below dispatches the block on the main thread, and
        // the block records which thread it ran on.
        DispatchQueue::main().sync([&] { ranOnMain = platform::scheduler().isMainThread(); });
        // Posted only after the sync returns, so the loop keeps running until the sync block has
        // run.
        DispatchQueue::main().async([] { RunLoop::main().stop(); });
    });
    RunLoop::main().run();
    caller.join();
    EXPECT_TRUE(ranOnMain);

    // Other queues stay the system scheduler's.
    DispatchQueue serial("serial");
    bool ranOffMain = false;
    // Runs from the main thread while no loop is running, so the call returns only after the
    // serial block has run.
    serial.sync([&] { ranOffMain = true; });
    EXPECT_TRUE(ranOffMain);
}
