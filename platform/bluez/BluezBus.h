#pragma once

#include "platform/bluez/GLibHandles.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Mutex.h"

#include <gio/gio.h>

#include <atomic>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace platform::bluez {

// A D-Bus error reply, or a call that got none in time.
struct BusError {
    std::string name;
    std::string message;
};

inline constexpr const char* kNoReplyError = "org.freedesktop.DBus.Error.NoReply";
inline constexpr const char* kAccessDeniedError = "org.freedesktop.DBus.Error.AccessDenied";

// A private connection to a message bus, served by a thread of its own that
// runs a GLib main loop on its own main context. Signal subscriptions,
// exported objects and call replies are dispatched on that thread, the bus
// thread; everything that touches GDBus state of ours runs there. (Emitting a
// signal touches none: the connection sends from any thread.)
class BluezBus {
public:
    using ReplyHandler = std::function<void(Variant body, std::optional<BusError> error)>;

    // Connects to the bus at `address` (empty: the system bus) and starts the
    // bus thread; nothing, with `problem` set, when no bus answers.
    static std::unique_ptr<BluezBus> connect(const std::string& address, std::string& problem);
    // Stops the bus thread after `teardown` (run on it) and closes the
    // connection. Call from any thread but the bus thread.
    void shutDown(std::function<void()> teardown);
    ~BluezBus();
    BluezBus(const BluezBus&) = delete;
    BluezBus& operator=(const BluezBus&) = delete;

    GDBusConnection* connection() const { return connection_; }
    const std::string& uniqueName() const { return uniqueName_; }
    // The bus thread's main context, for other sources to be served there.
    GMainContext* context() const { return context_; }
    bool isBusThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Runs `task` on the bus thread, in posting order. Safe from any thread;
    // dropped once the bus has shut down.
    void invoke(std::function<void()> task);

    // Calls a method from the bus thread; `done` runs there with the reply. A
    // call without an answer after `timeout` on the platform clock fails with
    // kNoReplyError; Duration::max() waits for as long as it takes. Cancelling
    // `cancellable` (when given) fails the call with the cancelled error.
    void call(const char* destination, const std::string& path, const char* interface, const char* method,
        GVariant* parameters, Duration timeout, ReplyHandler done, GCancellable* cancellable = nullptr);
    // Sends a method call whose answer nobody waits for.
    void send(const char* destination, const std::string& path, const char* interface, const char* method,
        GVariant* parameters);

    static bool isCancelled(const BusError& error);

private:
    BluezBus(GDBusConnection* connection);
    struct PendingCall;
    static void onReply(GObject* source, GAsyncResult* result, gpointer data);
    void runTasks();
    void armDeadlines(Duration delay);
    void sweepDeadlines();

    GDBusConnection* connection_;
    std::string uniqueName_;
    GMainContext* context_;
    GMainLoop* loop_;
    std::thread thread_;
    std::atomic<bool> running_ { true };
    Mutex tasksMutex_;
    std::deque<std::function<void()>> tasks_ GUARDED_BY(tasksMutex_);
    bool drainScheduled_ GUARDED_BY(tasksMutex_) = false;
    // The calls out, with which they can be cancelled; bus thread only.
    std::set<GCancellable*> outstanding_;

    // Calls waiting for an answer with a deadline on the platform clock. One
    // sweep at a time is scheduled, and only while some call waits.
    struct Deadline {
        MonotonicTime at;
        GCancellable* cancellable;
        bool expired = false;
    };
    Mutex deadlinesMutex_;
    std::list<Deadline> deadlines_ GUARDED_BY(deadlinesMutex_);
    bool sweepScheduled_ GUARDED_BY(deadlinesMutex_) = false;
    DispatchQueue deadlineQueue_ { "bluez.deadlines" };
};

} // namespace platform::bluez
