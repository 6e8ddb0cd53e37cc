/*
 * Opens a BlueZ session for one adapter and becomes the radio whose managers share that session.
 * open connects, then blocks the calling thread on a FirstLook observer, which is added and
 * removed on the bus thread, until the adapter's first known state arrives. An unknown, absent or
 * refused state gives a problem text and no radio. bluetoothAdapterChoice takes the adapter name
 * from the arguments or the environment.
 */
#include "platform/bluetooth/bluez/BluezRadio.h"

#include "platform/bluetooth/bluez/internal/BluezCentralManager.h"
#include "platform/bluetooth/bluez/internal/BluezPeripheralManager.h"
#include "platform/bluez/BluezSession.h"
#include "platform/foundation/Mutex.h"

#include <cstdlib>
#include <string_view>

namespace platform {

using bluez::AdapterState;

namespace {

// Waits on the calling thread for the adapter's first state.
class FirstLook final : public bluez::AdapterObserver {
public:
    // Runs on the bus thread and wakes wait, which sleeps on the thread that called open.
    void adapterStateChanged(AdapterState state) override
    {
        MutexLock lock(mutex_);
        state_ = state;
        changed_.notifyAll();
    }

    AdapterState wait(std::chrono::milliseconds limit)
    {
        MutexLock lock(mutex_);
        auto giveUp = std::chrono::steady_clock::now() + limit;
        // The loop sleeps again after any wakeup that leaves the state unknown. The deadline is
        // fixed, so limit bounds the whole wait, and unknown comes back on timeout.
        while (state_ == AdapterState::unknown) {
            if (changed_.waitUntil(mutex_, giveUp) == std::cv_status::timeout)
                break;
        }
        return state_;
    }

private:
    Mutex mutex_;
    ConditionVariable changed_;
    AdapterState state_ GUARDED_BY(mutex_) = AdapterState::unknown;
};

} // namespace

std::unique_ptr<BluezRadio> BluezRadio::open(
    const std::string& adapter, std::string& problem, const std::string& busAddress, std::chrono::milliseconds wait)
{
    auto session = bluez::BluezSession::connect(busAddress, adapter, problem);
    if (!session)
        return nullptr;
    // Shared ownership keeps the observer alive for both bus-thread lambdas, whichever of them
    // runs last.
    auto look = std::make_shared<FirstLook>();
    session->bus().invoke([session = session.get(), look] {
        session->adapter().addObserver(look.get());
        // The observer hears only later changes, so a state that is already known is passed on at
        // once.
        if (session->adapter().state() != AdapterState::unknown)
            look->adapterStateChanged(session->adapter().state());
    });
    auto state = look->wait(wait);
    session->bus().invoke([session = session.get(), look] { session->adapter().removeObserver(look.get()); });
    switch (state) {
    case AdapterState::unknown: problem = "BlueZ did not answer on the system bus"; return nullptr;
    case AdapterState::absent: problem = "BlueZ has no adapter " + adapter; return nullptr;
    case AdapterState::refused:
        problem = "the system bus refuses us BlueZ (check the D-Bus policy and the bluetooth group)";
        return nullptr;
    // Only an adapter that is powered on or off yields a radio.
    case AdapterState::poweredOff:
    case AdapterState::poweredOn: break;
    }
    // This uses new rather than make_unique because the constructor is private.
    return std::unique_ptr<BluezRadio>(new BluezRadio(std::move(session), adapter));
}

BluezRadio::BluezRadio(std::shared_ptr<bluez::BluezSession> session, std::string adapterName)
    : session_(std::move(session))
    , adapterName_(std::move(adapterName))
{
}

BluezRadio::~BluezRadio() = default;

std::unique_ptr<CentralManager> BluezRadio::makeCentralManager()
{
    return std::make_unique<bluez::BluezCentralManager>(session_);
}

std::unique_ptr<PeripheralManager> BluezRadio::makePeripheralManager()
{
    return std::make_unique<bluez::BluezPeripheralManager>(session_);
}

std::optional<std::string> bluetoothAdapterChoice(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // A non-empty value must follow. Otherwise the scan goes on, and the value argument itself
        // is then checked as an argument.
        if (argument == "--adapter" && i + 1 < argc && *argv[i + 1])
            return std::string(argv[i + 1]);
        // The prefix is 10 characters long, so --adapter=hci1 gives hci1 and a bare --adapter= is
        // skipped. The first argument that matches wins.
        if (argument.starts_with("--adapter=") && argument.size() > 10)
            return std::string(argument.substr(10));
    }
    // The environment is read only when no argument names an adapter, and an empty value counts as
    // none.
    if (const char* named = std::getenv("TOLVEN_BLUETOOTH_ADAPTER"); named && *named)
        return std::string(named);
    return std::nullopt;
}

} // namespace platform
