#include "platform/bluez/SdBusConnection.h"

#include "platform/bluez/testing/BluezSeams.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace platform::bluez {

// Watches the connection's socket on the bus thread's main context with the
// events and the time-out that sd-bus asks for, and lets sd-bus read and
// dispatch when either comes.
struct SdBusConnection::Source {
    GSource base;
    SdBusConnection* connection;
    gpointer tag;
    int events;

    static gboolean prepare(GSource* base, gint* timeout);
    static gboolean check(GSource* base);
    static gboolean dispatch(GSource* base, GSourceFunc, gpointer);
    static GSourceFuncs functions;
    bool timeoutReached(gint* timeout) const REQUIRES(connection->mutex_);
};

struct SdBusConnection::PendingCall {
    SdBusConnection* connection;
    std::uint64_t id;
    sd_bus_slot* slot;
    ReplyHandler done;
};

namespace {

Mutex sendBufferMutex;
std::optional<int> sendBufferForTesting GUARDED_BY(sendBufferMutex);

std::string errnoText(int negativeErrno)
{
    return std::generic_category().message(-negativeErrno);
}

} // namespace

GSourceFuncs SdBusConnection::Source::functions { &prepare, &check, &dispatch, nullptr, nullptr, nullptr };

bool SdBusConnection::Source::timeoutReached(gint* timeout) const
{
    std::uint64_t until = 0;
    if (sd_bus_get_timeout(connection->bus_, &until) < 0 || until == UINT64_MAX) {
        *timeout = -1;
        return false;
    }
    // sd-bus and GLib both count on CLOCK_MONOTONIC, in microseconds.
    auto now = static_cast<std::uint64_t>(g_get_monotonic_time());
    if (until <= now) {
        *timeout = 0;
        return true;
    }
    *timeout = static_cast<gint>(std::min<std::uint64_t>((until - now + 999) / 1000, G_MAXINT));
    return false;
}

gboolean SdBusConnection::Source::prepare(GSource* base, gint* timeout)
{
    auto& self = *reinterpret_cast<Source*>(base);
    RecursiveMutexLock lock(self.connection->mutex_);
    *timeout = -1;
    if (!self.connection->bus_)
        return FALSE;
    // A send from another thread that left bytes queued woke this thread
    // up, so that the socket is watched for room to write them here.
    int events = std::max(sd_bus_get_events(self.connection->bus_), 0);
    if (self.tag && events != self.events) {
        g_source_modify_unix_fd(base, self.tag, static_cast<GIOCondition>(events));
        self.events = events;
    }
    return self.timeoutReached(timeout);
}

gboolean SdBusConnection::Source::check(GSource* base)
{
    auto& self = *reinterpret_cast<Source*>(base);
    if (self.tag && g_source_query_unix_fd(base, self.tag))
        return TRUE;
    RecursiveMutexLock lock(self.connection->mutex_);
    gint timeout = -1;
    return self.connection->bus_ && self.timeoutReached(&timeout);
}

gboolean SdBusConnection::Source::dispatch(GSource* base, GSourceFunc, gpointer)
{
    auto& self = *reinterpret_cast<Source*>(base);
    RecursiveMutexLock lock(self.connection->mutex_);
    sd_bus* bus = self.connection->bus_;
    if (!bus)
        return G_SOURCE_CONTINUE;
    while (sd_bus_process(bus, nullptr) > 0) { }
    // A lost connection has closed its socket: watching it would only spin.
    if (self.tag && sd_bus_is_open(bus) <= 0) {
        g_source_remove_unix_fd(base, self.tag);
        self.tag = nullptr;
    }
    return G_SOURCE_CONTINUE;
}

std::unique_ptr<SdBusConnection> SdBusConnection::connect(
    BluezBus& host, const std::string& address, std::string& problem)
{
    sd_bus* bus = nullptr;
    int result = 0;
    if (address.empty())
        result = sd_bus_open_system(&bus);
    else {
        result = sd_bus_new(&bus);
        if (result >= 0)
            result = sd_bus_set_address(bus, address.c_str());
        if (result >= 0)
            result = sd_bus_set_bus_client(bus, 1);
        if (result >= 0)
            result = sd_bus_start(bus);
    }
    // Asking for our name waits for the bus's welcome.
    const char* name = nullptr;
    if (result >= 0)
        result = sd_bus_get_unique_name(bus, &name);
    if (result < 0) {
        problem = (address.empty() ? std::string("no system bus") : "no system bus at " + address) + " ("
            + errnoText(result) + ")";
        sd_bus_flush_close_unref(bus);
        return nullptr;
    }
    {
        MutexLock lock(sendBufferMutex);
        if (sendBufferForTesting)
            ::setsockopt(sd_bus_get_fd(bus), SOL_SOCKET, SO_SNDBUF, &*sendBufferForTesting, sizeof(int));
    }
    return std::unique_ptr<SdBusConnection>(new SdBusConnection(host, bus));
}

SdBusConnection::SdBusConnection(BluezBus& host, sd_bus* bus)
    : host_(host)
    , bus_(bus)
{
    // The source is made where it runs, so that it reaches the bus thread
    // through a lock that every tool sees, not through GLib's own.
    host_.invoke([this] { watch(); });
}

void SdBusConnection::watch()
{
    RecursiveMutexLock lock(mutex_);
    if (!bus_)
        return;
    source_ = reinterpret_cast<Source*>(g_source_new(&Source::functions, sizeof(Source)));
    source_->connection = this;
    source_->events = POLLIN;
    source_->tag = g_source_add_unix_fd(&source_->base, sd_bus_get_fd(bus_), G_IO_IN);
    g_source_set_name(&source_->base, "sd-bus");
    g_source_attach(&source_->base, host_.context());
}

SdBusConnection::~SdBusConnection()
{
    close();
}

void SdBusConnection::close()
{
    RecursiveMutexLock lock(mutex_);
    for (auto& [id, pending] : pending_)
        sd_bus_slot_unref(pending.slot);
    pending_.clear();
    if (bus_)
        bus_ = sd_bus_flush_close_unref(bus_);
    if (source_) {
        g_source_destroy(&source_->base);
        g_source_unref(&source_->base);
        source_ = nullptr;
    }
}

bool SdBusConnection::sendLocked(sd_bus_message* message)
{
    if (sd_bus_send(bus_, message, nullptr) < 0)
        return false;
    // sd-bus wrote the message unless something was queued ahead of it or the
    // socket was full; then the bus thread must watch for room to write.
    if (!host_.isBusThread() && (sd_bus_get_events(bus_) & POLLOUT))
        g_main_context_wakeup(host_.context());
    return true;
}

bool SdBusConnection::emitSignal(
    const std::string& path, const char* interface, const char* member, const Append& append)
{
    RecursiveMutexLock lock(mutex_);
    if (!bus_)
        return false;
    sd_bus_message* message = nullptr;
    int result = sd_bus_message_new_signal(bus_, &message, path.c_str(), interface, member);
    if (result >= 0 && append)
        result = append(message);
    bool sent = result >= 0 && sendLocked(message);
    sd_bus_message_unref(message);
    return sent;
}

bool SdBusConnection::send(
    const char* destination, const std::string& path, const char* interface, const char* method, const Append& append)
{
    RecursiveMutexLock lock(mutex_);
    if (!bus_)
        return false;
    sd_bus_message* message = nullptr;
    int result = sd_bus_message_new_method_call(bus_, &message, destination, path.c_str(), interface, method);
    if (result >= 0)
        result = sd_bus_message_set_expect_reply(message, 0);
    if (result >= 0 && append)
        result = append(message);
    bool sent = result >= 0 && sendLocked(message);
    sd_bus_message_unref(message);
    return sent;
}

void SdBusConnection::call(const char* destination, const std::string& path, const char* interface, const char* method,
    const Append& append, Duration timeout, ReplyHandler done)
{
    RecursiveMutexLock lock(mutex_);
    if (!bus_)
        return;
    auto id = ++lastCall_;
    auto& pending = pending_[id];
    pending = PendingCall { this, id, nullptr, std::move(done) };
    sd_bus_message* message = nullptr;
    int result = sd_bus_message_new_method_call(bus_, &message, destination, path.c_str(), interface, method);
    if (result >= 0 && append)
        result = append(message);
    // No time-out of sd-bus's own: the platform clock's deadline below is the
    // one that counts, and tests move it in virtual time.
    if (result >= 0)
        result = sd_bus_call_async(bus_, &pending.slot, message, &SdBusConnection::onReply, &pending, UINT64_MAX);
    sd_bus_message_unref(message);
    if (result < 0) {
        // Reported later, as an answer would be, never inside the call.
        host_.invoke([this, id, why = errnoText(result)] {
            RecursiveMutexLock lock(mutex_);
            if (auto failed = pending_.find(id); failed != pending_.end())
                finish(failed, BusError { "org.freedesktop.DBus.Error.Failed", "cannot call: " + why });
        });
        return;
    }
    if (timeout != Duration::max())
        deadlineQueue_.asyncAfter(timeout, [this, id] {
            // A call answered in time costs the bus thread no wake-up.
            RecursiveMutexLock lock(mutex_);
            if (pending_.contains(id))
                host_.invoke([this, id] { expire(id); });
        });
}

int SdBusConnection::onReply(sd_bus_message* reply, void* data, sd_bus_error*)
{
    auto* pending = static_cast<PendingCall*>(data);
    auto& self = *pending->connection;
    // sd-bus calls back from the dispatch, which holds the lock.
    self.mutex_.assertHeld();
    std::optional<BusError> error;
    if (const sd_bus_error* failure = sd_bus_message_get_error(reply))
        error = BusError { failure->name ? failure->name : "org.freedesktop.DBus.Error.Failed",
            failure->message ? failure->message : "" };
    self.finish(self.pending_.find(pending->id), std::move(error));
    return 0;
}

void SdBusConnection::expire(std::uint64_t call)
{
    RecursiveMutexLock lock(mutex_);
    if (auto pending = pending_.find(call); pending != pending_.end())
        finish(pending, BusError { kNoReplyError, "no reply in time" });
}

void SdBusConnection::finish(std::map<std::uint64_t, PendingCall>::iterator pending, std::optional<BusError> error)
{
    // Dropping the slot drops a late answer; sd-bus keeps the slot alive
    // while its own reply callback runs.
    auto done = std::move(pending->second.done);
    sd_bus_slot_unref(pending->second.slot);
    pending_.erase(pending);
    if (done)
        done(std::move(error));
}

std::unique_ptr<SdBusConnection::Export> SdBusConnection::exportObject(const std::string& path, ObjectHandler handler)
{
    auto exported = std::unique_ptr<Export>(new Export(*this, std::move(handler)));
    RecursiveMutexLock lock(mutex_);
    if (bus_)
        sd_bus_add_object(bus_, &exported->slot_, path.c_str(), &Export::onMessage, exported.get());
    return exported;
}

SdBusConnection::Export::Export(SdBusConnection& connection, ObjectHandler handler)
    : connection_(connection)
    , handler_(std::move(handler))
{
}

SdBusConnection::Export::~Export()
{
    RecursiveMutexLock lock(connection_.mutex_);
    sd_bus_slot_unref(slot_);
}

int SdBusConnection::Export::onMessage(sd_bus_message* message, void* data, sd_bus_error*)
{
    return static_cast<Export*>(data)->handler_(message);
}

} // namespace platform::bluez

void platform::setBluezAdvertisingSendBufferForTesting(std::optional<int> bytes)
{
    MutexLock lock(bluez::sendBufferMutex);
    bluez::sendBufferForTesting = bytes;
}
