#pragma once

#include "platform/bluez/BluezAdapter.h"
#include "platform/bluez/BluezBus.h"
#include "platform/bluez/SdBusConnection.h"

#include <atomic>
#include <memory>
#include <string>

namespace platform::bluez {

// The bus connections and the adapter that a radio and all its managers
// share: GDBus for the adapter, the central role and the GATT application,
// and one on sd-bus, served on the same bus thread, for the advertisement
// that changes with every tick (see SdBusConnection). Whoever lets go of it
// last stops the bus thread; never the bus thread itself, which holds no
// reference.
class BluezSession {
public:
    // Connects both to the bus at `address` (empty: the system bus);
    // nothing, with `problem` set, when no bus answers.
    static std::shared_ptr<BluezSession> connect(
        const std::string& address, const std::string& adapterName, std::string& problem)
    {
        auto bus = BluezBus::connect(address, problem);
        if (!bus)
            return nullptr;
        auto advertising = SdBusConnection::connect(*bus, address, problem);
        if (!advertising)
            return nullptr;
        return std::make_shared<BluezSession>(std::move(bus), std::move(advertising), adapterName);
    }

    BluezSession(
        std::unique_ptr<BluezBus> bus, std::unique_ptr<SdBusConnection> advertising, const std::string& adapterName)
        : bus_(std::move(bus))
        , advertising_(std::move(advertising))
        , adapter_(std::make_unique<BluezAdapter>(*bus_, adapterName))
    {
        bus_->invoke([adapter = adapter_.get()] { adapter->start(); });
    }
    ~BluezSession()
    {
        bus_->shutDown([this] {
            adapter_->stop();
            adapter_.reset();
            advertising_->close();
        });
    }
    BluezSession(const BluezSession&) = delete;
    BluezSession& operator=(const BluezSession&) = delete;

    BluezBus& bus() const { return *bus_; }
    SdBusConnection& advertisingConnection() const { return *advertising_; }
    // Bus thread only, like everything the adapter holds.
    BluezAdapter& adapter() const { return *adapter_; }

    // A path of our own below which one object can be exported.
    std::string newObjectPath(const char* kind)
    {
        return "/org/tolven/bluez/" + std::string(kind) + std::to_string(++objects_);
    }

private:
    std::unique_ptr<BluezBus> bus_;
    // Closed on the bus thread, and gone before the bus it is served on.
    std::unique_ptr<SdBusConnection> advertising_;
    std::unique_ptr<BluezAdapter> adapter_;
    std::atomic<int> objects_ { 0 };
};

} // namespace platform::bluez
