/*
 * Puts the main queue on GLib's default main context through a custom GSource whose callbacks read
 * a DelayedTaskQueue, and hands every other queue to the owned SystemScheduler. Posting pushes the
 * task with its deadline and wakes the context so the source recomputes its timeout. The main run
 * loop iterates that context until it is stopped or past its end time.
 */
#include "platform/foundation/glib/GLibScheduler.h"

#include "platform/foundation/DelayedTaskQueue.h"

#include <glib.h>

#include <stdexcept>

namespace platform {

// A GLib source that is ready when a main-queue block is due and sleeps
// until the next deadline otherwise.
struct GLibScheduler::MainSource {
    GSource source;
    DelayedTaskQueue* tasks;
    const Clock* clock;

    // Valid because GSource is the first member and g_source_new allocates sizeof(MainSource) for
    // it.
    static MainSource* of(GSource* source) { return reinterpret_cast<MainSource*>(source); }

    static gboolean prepare(GSource* source, gint* timeout)
    {
        auto* self = of(source);
        auto next = self->tasks->nextDeadline();
        if (!next) {
            *timeout = -1;
            return FALSE;
        }
        // Rounds up, so a task 0.2 ms away sleeps 1 ms instead of polling with a zero timeout;
        // long waits are capped at G_MAXINT.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - self->clock->monotonicNow());
        *timeout = left.count() <= 0 ? 0 : static_cast<gint>(std::min<std::int64_t>(left.count(), G_MAXINT));
        return left.count() <= 0;
    }

    static gboolean check(GSource* source)
    {
        auto* self = of(source);
        auto next = self->tasks->nextDeadline();
        // Rechecked after the poll, since the poll may return early for another source.
        return next && *next <= self->clock->monotonicNow();
    }

    static gboolean dispatch(GSource* source, GSourceFunc, gpointer)
    {
        runDueHostedTasks(*of(source)->tasks);
        return G_SOURCE_CONTINUE;
    }
};

GLibScheduler::GLibScheduler()
    : context_(g_main_context_ref(g_main_context_default()))
    , mainTasks_(std::make_shared<DelayedTaskQueue>())
{
    static GSourceFuncs funcs
        = { MainSource::prepare, MainSource::check, MainSource::dispatch, nullptr, nullptr, nullptr };
    source_ = g_source_new(&funcs, sizeof(MainSource));
    MainSource::of(source_)->tasks = mainTasks_.get();
    MainSource::of(source_)->clock = &system_.clock();
    g_source_set_name(source_, "platform main queue");
    // A block that runs the main loop itself (RunLoop::runFor) still sees later blocks.
    g_source_set_can_recurse(source_, TRUE);
    g_source_attach(source_, context_);
}

GLibScheduler::~GLibScheduler()
{
    // Detached before the queue is closed, so no dispatch can run tasks from a closed queue.
    g_source_destroy(source_);
    g_source_unref(source_);
    mainTasks_->close();
    g_main_context_unref(context_);
}

void GLibScheduler::post(const std::shared_ptr<QueueIdentity>& queue, Duration delay, Task task)
{
    if (!isMain(queue)) {
        system_.post(queue, delay, std::move(task));
        return;
    }
    mainTasks_->push(clock().monotonicNow() + delay, std::move(task));
    // Ends a blocked poll so prepare sees the new, possibly earlier, deadline.
    g_main_context_wakeup(context_);
}

void GLibScheduler::runSync(const std::shared_ptr<QueueIdentity>& queue, Task task)
{
    if (!isMain(queue)) {
        system_.runSync(queue, std::move(task));
        return;
    }
    // A main-thread caller would wait for a block only it could run.
    if (isMainThread())
        throw std::logic_error("sync on " + queue->label + " from the main thread would never return");
    // The block runs on the main thread between its other work; the caller waits.
    postAndWait(queue, std::move(task));
}

void GLibScheduler::runLoop(const std::shared_ptr<QueueIdentity>& loop, const MonotonicTime* until)
{
    if (!isMain(loop)) {
        system_.runLoop(loop, until);
        return;
    }
    // Cleared on entry, so only a stopLoop made while this loop runs ends it.
    stopped_ = false;
    while (!stopped_) {
        GSource* deadline = nullptr;
        if (until) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - clock().monotonicNow());
            if (left.count() <= 0)
                break;
            // A timer with a do-nothing callback, remade each pass for the time left, so the
            // blocking iteration wakes by the end time even with no other event.
            deadline = g_timeout_source_new(static_cast<guint>(std::min<std::int64_t>(left.count(), G_MAXUINT)));
            g_source_set_callback(
                deadline, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
            g_source_attach(deadline, context_);
        }
        g_main_context_iteration(context_, TRUE);
        if (deadline) {
            g_source_destroy(deadline);
            g_source_unref(deadline);
        }
    }
}

void GLibScheduler::stopLoop(const std::shared_ptr<QueueIdentity>& loop)
{
    if (!isMain(loop)) {
        system_.stopLoop(loop);
        return;
    }
    stopped_ = true;
    g_main_context_wakeup(context_);
}

} // namespace platform
