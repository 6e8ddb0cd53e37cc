/*
 * Declares the central-side view of another simulated device. It refers to its central and target
 * by reference, and centralAlive_ tells whether the central may still be used. Answers are posted
 * with a weak pointer from weak_from_this. The peripheral must therefore be owned by a shared_ptr,
 * or the weak pointer is empty and every answer is dropped.
 */
#pragma once

#include "platform/bluetooth/Peripheral.h"

#include <map>
#include <memory>
#include <utility>

namespace platform {

class SimAir;
class SimCentralManager;
class SimDevice;

// Another device as a simulated central sees it. Requests may come from any
// thread; each is answered on the main queue after the air's request delay,
// and dropped when the link is down by then.
class SimRemotePeripheral final : public Peripheral {
public:
    SimRemotePeripheral(
        SimCentralManager& central, std::weak_ptr<void> centralAlive, SimDevice& target, std::shared_ptr<SimAir> air);

    BluetoothUUID identifier() const override;
    void setDelegate(std::weak_ptr<PeripheralDelegate> delegate) override { delegate_ = std::move(delegate); }
    std::shared_ptr<PeripheralDelegate> delegate() const override { return delegate_.lock(); }
    // Empty until the first service discovery has been answered.
    std::optional<std::vector<std::shared_ptr<Service>>> services() const override { return services_; }
    void discoverServices(std::optional<std::vector<BluetoothUUID>> serviceUUIDs) override;
    void discoverCharacteristics(
        std::optional<std::vector<BluetoothUUID>> characteristicUUIDs, std::shared_ptr<Service> service) override;
    void readRSSI() override;
    void writeValue(
        std::vector<std::uint8_t> value, std::shared_ptr<Characteristic> characteristic, WriteType type) override;

    SimDevice& target() const { return target_; }
    // Lets the central recognise peripherals it handed out.
    const SimCentralManager* central() const { return &central_; }

private:
    template<typename Answer> void answerLater(Answer answer);
    bool linkIsUp() const;
    std::shared_ptr<Service> serviceObject(const BluetoothUUID& uuid, bool primary);
    std::shared_ptr<Characteristic> characteristicObject(
        const BluetoothUUID& service, const BluetoothUUID& uuid, std::uint32_t properties);

    SimCentralManager& central_;
    // Any object whose expiry marks the end of the central's life.
    const std::weak_ptr<void> centralAlive_;
    SimDevice& target_;
    const std::shared_ptr<SimAir> air_;
    std::weak_ptr<PeripheralDelegate> delegate_;
    std::optional<std::vector<std::shared_ptr<Service>>> services_;
    // Caches keep objects stable across discoveries.
    std::map<BluetoothUUID, std::shared_ptr<Service>> serviceObjects_;
    std::map<std::pair<BluetoothUUID, BluetoothUUID>, std::shared_ptr<Characteristic>> characteristicObjects_;
};

} // namespace platform
