#pragma once

#include "platform/foundation/threaded/SystemScheduler.h"

#include <atomic>
#include <memory>

typedef struct _GMainContext GMainContext;
typedef struct _GSource GSource;

namespace platform {

class DelayedTaskQueue;

// The system scheduler with the main queue and the main run loop on GLib's
// default main context, for a process whose libraries deliver their events
// there (GTK and the web engine). RunLoop::main().run() runs that context on
// the main thread: GLib's sources and the main queue's blocks take turns, in
// deadline order for the blocks. Serial and concurrent queues and other
// threads' run loops are the system scheduler's. Install it before anything
// is posted to the main queue.
class GLibScheduler final : public Scheduler {
public:
    GLibScheduler();
    ~GLibScheduler() override;
    GLibScheduler(const GLibScheduler&) = delete;
    GLibScheduler& operator=(const GLibScheduler&) = delete;

    Clock& clock() override { return system_.clock(); }
    void post(const std::shared_ptr<QueueIdentity>& queue, Duration delay, Task task) override;
    void runSync(const std::shared_ptr<QueueIdentity>& queue, Task task) override;
    bool isMainThread() const override { return system_.isMainThread(); }
    void runLoop(const std::shared_ptr<QueueIdentity>& loop, const MonotonicTime* until) override;
    void stopLoop(const std::shared_ptr<QueueIdentity>& loop) override;

private:
    struct MainSource;
    static bool isMain(const std::shared_ptr<QueueIdentity>& queue) { return queue->kind == QueueKind::main; }

    SystemScheduler system_;
    GMainContext* context_;
    std::shared_ptr<DelayedTaskQueue> mainTasks_;
    GSource* source_;
    std::atomic<bool> stopped_ { false };
};

} // namespace platform
