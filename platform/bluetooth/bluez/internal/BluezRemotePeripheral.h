#pragma once

#include "platform/bluetooth/Peripheral.h"
#include "platform/bluetooth/bluez/internal/BluezCentralLink.h"

#include <memory>
#include <string>

namespace platform::bluez {

// A BlueZ device as a central manager sees it. Requests may come from any
// thread: they go to the bus thread, and their answers come back on the main
// queue, dropped when the link is down by then.
class BluezRemotePeripheral final : public Peripheral {
public:
    BluezRemotePeripheral(BluezCentralManager& central, std::weak_ptr<void> centralAlive, std::string device,
        std::shared_ptr<BluezSession> session, std::shared_ptr<BluezCentralLink> link);

    BluetoothUUID identifier() const override { return identifier_; }
    void setDelegate(std::weak_ptr<PeripheralDelegate> delegate) override { delegate_ = std::move(delegate); }
    std::shared_ptr<PeripheralDelegate> delegate() const override { return delegate_.lock(); }
    std::optional<std::vector<std::shared_ptr<Service>>> services() const override { return services_; }
    void discoverServices(std::optional<std::vector<BluetoothUUID>> serviceUUIDs) override;
    void discoverCharacteristics(
        std::optional<std::vector<BluetoothUUID>> characteristicUUIDs, std::shared_ptr<Service> service) override;
    void readRSSI() override;
    void writeValue(
        std::vector<std::uint8_t> value, std::shared_ptr<Characteristic> characteristic, WriteType type) override;

    const std::string& device() const { return device_; }
    const BluezCentralManager* central() const { return &central_; }
    // Main queue: whether answers may still reach the delegate.
    bool linkIsUp() const;
    void setServices(std::vector<std::shared_ptr<Service>> services) { services_ = std::move(services); }

    // A stable identifier for a device path: its name-based UUID.
    static BluetoothUUID identifierFor(const std::string& device);

private:
    BluezCentralManager& central_;
    const std::weak_ptr<void> centralAlive_;
    const std::string device_;
    const BluetoothUUID identifier_;
    const std::shared_ptr<BluezSession> session_;
    const std::shared_ptr<BluezCentralLink> link_;
    std::weak_ptr<PeripheralDelegate> delegate_;
    std::optional<std::vector<std::shared_ptr<Service>>> services_;
};

} // namespace platform::bluez
