#pragma once

#include "platform/bluez/BluezBus.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Mutex.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform::bluez {

// A second connection to the bus, on sd-bus, served on a BluezBus's thread.
// sd-bus writes a message on the thread that sends it whenever nothing is
// queued ahead of it, where GDBus hands every message to a worker thread of
// its own: a signal sent from the main thread then wakes no other thread.
//
// sd-bus is not thread-safe, so one lock guards the connection. The bus
// thread holds it while it reads and dispatches, which means that whatever
// sd-bus calls back (an exported object, a reply) runs with it held; the lock
// is recursive, so such code may send and call again. Other threads take it
// only to send, or for a call's deadline to see whether it is still out.
class SdBusConnection {
public:
    // Appends a message's arguments; returns a negative errno on failure.
    using Append = std::function<int(sd_bus_message*)>;
    using ReplyHandler = std::function<void(std::optional<BusError> error)>;
    // Handles a method call to an exported object: > 0 once it replied,
    // 0 to leave the call to sd-bus (which answers unknown ones).
    using ObjectHandler = std::function<int(sd_bus_message* call)>;

    // Connects to the bus at `address` (empty: the system bus) and serves the
    // connection on `host`'s thread; nothing, with `problem` set, when no bus
    // answers. Blocks until the bus has welcomed us.
    static std::unique_ptr<SdBusConnection> connect(BluezBus& host, const std::string& address, std::string& problem);
    // Closes the connection unless close() already has; after the bus thread
    // has stopped, as its source refers to this object.
    ~SdBusConnection();
    SdBusConnection(const SdBusConnection&) = delete;
    SdBusConnection& operator=(const SdBusConnection&) = delete;

    // Guards the connection and what is kept beside it (see above).
    RecursiveMutex& mutex() const RETURN_CAPABILITY(mutex_) { return mutex_; }

    // Any thread. Sends a signal, or a method call whose answer nobody waits
    // for; false when sd-bus refused it (the connection is closed, say).
    bool emitSignal(const std::string& path, const char* interface, const char* member, const Append& append);
    bool send(const char* destination, const std::string& path, const char* interface, const char* method,
        const Append& append);

    // Bus thread. Calls a method; `done` runs on the bus thread with the
    // answer. A call without one after `timeout` on the platform clock fails
    // with kNoReplyError, and a late answer is dropped.
    void call(const char* destination, const std::string& path, const char* interface, const char* method,
        const Append& append, Duration timeout, ReplyHandler done);

    // Bus thread. Hands the method calls to `path` to `handler` until the
    // returned handle goes (on the bus thread, like the handler's calls).
    class Export;
    std::unique_ptr<Export> exportObject(const std::string& path, ObjectHandler handler);

    // Bus thread: drops the calls still out (their handlers never run),
    // writes what is queued and closes the connection.
    void close();

private:
    struct Source;
    struct PendingCall;

    SdBusConnection(BluezBus& host, sd_bus* bus);
    void watch();
    bool sendLocked(sd_bus_message* message) REQUIRES(mutex_);
    static int onReply(sd_bus_message* reply, void* data, sd_bus_error*);
    void expire(std::uint64_t call);
    void finish(std::map<std::uint64_t, PendingCall>::iterator pending, std::optional<BusError> error) REQUIRES(mutex_);

    BluezBus& host_;
    mutable RecursiveMutex mutex_;
    sd_bus* bus_ GUARDED_BY(mutex_);
    // Bus thread only, once the bus thread runs.
    Source* source_ = nullptr;
    // Changed on the bus thread only, like the replies.
    std::map<std::uint64_t, PendingCall> pending_ GUARDED_BY(mutex_);
    std::uint64_t lastCall_ GUARDED_BY(mutex_) = 0;
    DispatchQueue deadlineQueue_ { "bluez.sdbus.deadlines" };
};

class SdBusConnection::Export {
public:
    ~Export();
    Export(const Export&) = delete;
    Export& operator=(const Export&) = delete;

private:
    friend class SdBusConnection;
    Export(SdBusConnection& connection, ObjectHandler handler);
    static int onMessage(sd_bus_message* message, void* data, sd_bus_error*);

    SdBusConnection& connection_;
    ObjectHandler handler_;
    sd_bus_slot* slot_ = nullptr;
};

} // namespace platform::bluez
