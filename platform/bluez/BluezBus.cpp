/*
 * Owns one D-Bus connection and a private GLib main context run on a dedicated thread, the bus
 * thread. Other threads post work with `invoke`; `call` sends a method call whose reply comes back
 * through `onReply` to the caller's handler. Each call's cancellable is kept in `outstanding_`
 * and, for a finite timeout, in a deadline list that `sweepDeadlines` walks from `deadlineQueue_`,
 * cancelling overdue calls so that `onReply` reports them as a no-reply error. `shutDown` runs the
 * teardown on the bus thread, stops new work, cancels the calls still out and waits for their
 * replies before it quits the loop and joins.
 */
#include "platform/bluez/BluezBus.h"

#include <pthread.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform::bluez {

// One is allocated per call and passed to GDBus as user data; `onReply` takes ownership of it.
struct BluezBus::PendingCall {
    BluezBus* bus;
    ReplyHandler done;
    GCancellable* cancellable;
    // Set only for a finite timeout; a list iterator stays valid while other entries are inserted
    // or erased, so `onReply` can erase exactly its own deadline.
    std::optional<std::list<Deadline>::iterator> deadline;
};

std::unique_ptr<BluezBus> BluezBus::connect(const std::string& address, std::string& problem)
{
    ErrorHolder error;
    std::string target = address;
    // An empty address means the system bus, whose address GDBus looks up.
    if (target.empty()) {
        gchar* system = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, error.out());
        if (!system) {
            problem = "no system bus (" + error.message() + ")";
            return nullptr;
        }
        target = system;
        g_free(system);
    }
    auto flags = static_cast<GDBusConnectionFlags>(
        G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    GDBusConnection* connection
        = g_dbus_connection_new_for_address_sync(target.c_str(), flags, nullptr, nullptr, error.out());
    if (!connection) {
        problem = "no system bus at " + target + " (" + error.message() + ")";
        return nullptr;
    }
    // The process keeps running if the connection closes.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    return std::unique_ptr<BluezBus>(new BluezBus(connection));
}

BluezBus::BluezBus(GDBusConnection* connection)
    : connection_(connection)
    , uniqueName_(g_dbus_connection_get_unique_name(connection) ? g_dbus_connection_get_unique_name(connection) : "")
    , context_(g_main_context_new())
    , loop_(g_main_loop_new(context_, FALSE))
{
    thread_ = std::thread([this] {
        // Named, so that its wake-ups can be told from GDBus's own.
        ::pthread_setname_np(::pthread_self(), "bluez-bus");
        // Making `context_` the thread default means GDBus dispatches the callbacks of async calls
        // and signal subscriptions started on this thread in this loop.
        g_main_context_push_thread_default(context_);
        g_main_loop_run(loop_);
        g_main_context_pop_thread_default(context_);
    });
}

void BluezBus::shutDown(std::function<void()> teardown)
{
    // A second call, including the one made by the destructor after an explicit shutdown, finds
    // the thread already joined and returns.
    if (!thread_.joinable())
        return;
    invoke([this, teardown = std::move(teardown)] {
        if (teardown)
            teardown();
        // From here on `invoke` and `call` do nothing, and `onReply` drops handlers instead of
        // calling them.
        running_ = false;
        // Calls still out complete with the cancelled error, so that
        // nothing waits in a context that nobody runs any more.
        auto outstanding = outstanding_;
        for (auto* cancellable : outstanding)
            g_cancellable_cancel(cancellable);
        // Each cancelled call still passes through `onReply`, which removes its cancellable;
        // blocking iterations run until every one has.
        while (!outstanding_.empty())
            g_main_context_iteration(context_, TRUE);
        g_main_loop_quit(loop_);
    });
    thread_.join();
}

BluezBus::~BluezBus()
{
    shutDown({});
    // The loop thread has been joined, so the context is no longer being iterated while the
    // connection is closed and released.
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

void BluezBus::invoke(std::function<void()> task)
{
    // Once shut down, tasks are dropped without being run.
    if (!running_)
        return;
    // Tasks wait in a queue of ours, so that whatever they carry reaches the
    // bus thread under a lock that every tool sees; one wake-up serves all
    // the tasks posted before the bus thread gets to them.
    bool wake = false;
    {
        MutexLock lock(tasksMutex_);
        tasks_.push_back(std::move(task));
        // Only the poster that turns `drainScheduled_` from false to true schedules a drain: three
        // tasks posted before the bus thread wakes give one `g_main_context_invoke` and one
        // `runTasks` that runs all three.
        wake = !std::exchange(drainScheduled_, true);
    }
    // Called on the bus thread, which owns the context, GLib may run the drain straight away
    // instead of queueing it.
    if (wake)
        g_main_context_invoke(
            context_,
            [](gpointer data) -> gboolean {
                static_cast<BluezBus*>(data)->runTasks();
                return G_SOURCE_REMOVE;
            },
            this);
}

void BluezBus::runTasks()
{
    std::deque<std::function<void()>> tasks;
    {
        MutexLock lock(tasksMutex_);
        // The queue is swapped out under the lock and run outside it, so a task may call `invoke`
        // again; those tasks wait for the next drain.
        tasks.swap(tasks_);
        drainScheduled_ = false;
    }
    for (auto& task : tasks)
        task();
}

void BluezBus::call(const char* destination, const std::string& path, const char* interface, const char* method,
    GVariant* parameters, Duration timeout, ReplyHandler done, GCancellable* cancellable)
{
    // Each call gets its own cancellable, either a new reference to the caller's or a fresh one,
    // so timeouts and shutdown can cancel it.
    auto* pending = new PendingCall { this, std::move(done),
        cancellable ? G_CANCELLABLE(g_object_ref(cancellable)) : g_cancellable_new(), std::nullopt };
    if (!running_) {
        // After shutdown a floating `parameters` is sunk and released so that it is not leaked,
        // and `done` is never called.
        if (parameters)
            g_variant_unref(g_variant_ref_sink(parameters));
        g_object_unref(pending->cancellable);
        delete pending;
        return;
    }
    outstanding_.insert(pending->cancellable);
    // `Duration::max()` means no deadline at all.
    if (timeout != Duration::max()) {
        MutexLock lock(deadlinesMutex_);
        auto at = platform::clock().monotonicNow() + timeout;
        pending->deadline = deadlines_.insert(deadlines_.end(), Deadline { at, pending->cancellable });
        // Only one sweep is armed at a time; deadlines added later are found by that sweep, which
        // re-arms for the earliest one left.
        if (!sweepScheduled_) {
            sweepScheduled_ = true;
            armDeadlines(timeout);
        }
    }
    g_dbus_connection_call(connection_, destination, path.c_str(), interface, method, parameters, nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, G_MAXINT, pending->cancellable, &BluezBus::onReply, pending);
}

void BluezBus::send(
    const char* destination, const std::string& path, const char* interface, const char* method, GVariant* parameters)
{
    GDBusMessage* message = g_dbus_message_new_method_call(destination, path.c_str(), interface, method);
    if (parameters)
        g_dbus_message_set_body(message, parameters);
    // The message is sent with no reply expected, so nothing is ever reported back.
    g_dbus_message_set_flags(message, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
    g_dbus_connection_send_message(connection_, message, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(message);
}

bool BluezBus::isCancelled(const BusError& error)
{
    return error.name == "org.gtk.GDBus.Cancelled";
}

void BluezBus::onReply(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<PendingCall> pending(static_cast<PendingCall*>(data));
    auto* bus = pending->bus;
    ErrorHolder error;
    Variant body(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
    bool expired = false;
    if (pending->deadline) {
        MutexLock lock(bus->deadlinesMutex_);
        // The expired flag is read under the lock that the sweep writes it under, so a cancel
        // caused by a deadline is told apart from any other cancel.
        expired = (*pending->deadline)->expired;
        bus->deadlines_.erase(*pending->deadline);
    }
    bus->outstanding_.erase(pending->cancellable);
    g_object_unref(pending->cancellable);

    std::optional<BusError> failure;
    if (error) {
        // A cancel caused by a deadline becomes kNoReplyError; any other cancel, from shutdown or
        // the caller's cancellable, becomes the Cancelled error that `isCancelled` checks for.
        if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
            failure = expired ? BusError { kNoReplyError, "no reply in time" }
                              : BusError { "org.gtk.GDBus.Cancelled", "cancelled" };
        else {
            gchar* remote = g_dbus_error_get_remote_error(error.get());
            g_dbus_error_strip_remote_error(error.get());
            // Uses the remote error's name, or the generic Failed name if there is none; stripping
            // the remote prefix leaves only the readable message.
            failure = BusError { remote ? remote : "org.freedesktop.DBus.Error.Failed", error.message() };
            g_free(remote);
        }
    }
    // After shutdown the handler is dropped without being called.
    if (pending->done && bus->running_)
        pending->done(std::move(body), std::move(failure));
}

void BluezBus::armDeadlines(Duration delay)
{
    // The sweep runs on `deadlineQueue_`, not on the bus thread, which is why the deadline list
    // has its own mutex.
    deadlineQueue_.asyncAfter(delay, [this] { sweepDeadlines(); });
}

void BluezBus::sweepDeadlines()
{
    std::vector<GCancellable*> expired;
    {
        MutexLock lock(deadlinesMutex_);
        auto now = platform::clock().monotonicNow();
        std::optional<MonotonicTime> next;
        // Marks overdue entries and collects them, then re-arms for the earliest one still
        // pending: with deadlines at 3 s and 7 s, a sweep at 3 s cancels the first and re-arms for
        // 4 s.
        for (auto& deadline : deadlines_) {
            if (deadline.expired)
                continue;
            if (deadline.at <= now) {
                deadline.expired = true;
                expired.push_back(G_CANCELLABLE(g_object_ref(deadline.cancellable)));
            } else if (!next || deadline.at < *next)
                next = deadline.at;
        }
        if (next)
            armDeadlines(*next - now);
        else
            sweepScheduled_ = false;
    }
    // Cancelling happens outside the lock; the references taken under it keep each cancellable
    // alive even if its reply arrives and releases the call's own reference meanwhile.
    for (auto* cancellable : expired) {
        g_cancellable_cancel(cancellable);
        g_object_unref(cancellable);
    }
}

} // namespace platform::bluez
