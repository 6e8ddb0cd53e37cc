#pragma once

#include "platform/bluetooth/bluez/internal/BluezAdapter.h"
#include "platform/bluetooth/bluez/internal/BluezBus.h"

#include <atomic>
#include <memory>
#include <string>

namespace platform::bluez {

// The bus connection and the adapter that a radio and all its managers
// share. Whoever lets go of it last stops the bus thread; never the bus
// thread itself, which holds no reference.
class BluezSession {
public:
    BluezSession(std::unique_ptr<BluezBus> bus, const std::string& adapterName)
        : bus_(std::move(bus))
        , adapter_(std::make_unique<BluezAdapter>(*bus_, adapterName))
    {
        bus_->invoke([adapter = adapter_.get()] { adapter->start(); });
    }
    ~BluezSession()
    {
        bus_->shutDown([this] {
            adapter_->stop();
            adapter_.reset();
        });
    }
    BluezSession(const BluezSession&) = delete;
    BluezSession& operator=(const BluezSession&) = delete;

    BluezBus& bus() const { return *bus_; }
    // Bus thread only, like everything the adapter holds.
    BluezAdapter& adapter() const { return *adapter_; }

    // A path of our own below which one object can be exported.
    std::string newObjectPath(const char* kind)
    {
        return "/org/tolven/bluez/" + std::string(kind) + std::to_string(++objects_);
    }

private:
    std::unique_ptr<BluezBus> bus_;
    std::unique_ptr<BluezAdapter> adapter_;
    std::atomic<int> objects_ { 0 };
};

} // namespace platform::bluez
