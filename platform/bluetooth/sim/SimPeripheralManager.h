/*
 * Declares the peripheral manager of a simulated device. state_ and advertising_ are the manager's
 * own view; the device reports changes through radioStateChanged, and the manager adopts them
 * later on the main queue.
 */
#pragma once

#include "platform/bluetooth/PeripheralManager.h"
#include "platform/bluetooth/sim/SimLifetime.h"

#include <memory>

namespace platform {

class SimAir;
class SimDevice;

// The peripheral manager of a simulated device: advertises through the device
// and publishes its services there.
class SimPeripheralManager final : public PeripheralManager {
public:
    SimPeripheralManager(SimDevice& device, std::shared_ptr<SimAir> air);
    ~SimPeripheralManager() override;

    ManagerState state() const override { return state_; }
    // Can lag the device: after a power-off the device's advertisement is gone at once, but this
    // stays true until the posted update runs.
    bool isAdvertising() const override { return advertising_; }
    void setDelegate(std::weak_ptr<PeripheralManagerDelegate> delegate) override { delegate_ = std::move(delegate); }
    std::shared_ptr<PeripheralManagerDelegate> delegate() const override { return delegate_.lock(); }
    void startAdvertising(const AdvertisementData& advertisement) override;
    void stopAdvertising() override;
    void addService(const MutableService& service) override;
    void removeAllServices() override;

    // For the simulated device.
    void radioStateChanged();

private:
    // Copies the device's state and notifies the delegate only when it differs from state_.
    void adoptRadioState();

    SimDevice& device_;
    std::shared_ptr<SimAir> air_;
    std::weak_ptr<PeripheralManagerDelegate> delegate_;
    ManagerState state_ = ManagerState::unknown;
    bool advertising_ = false;
    SimLifetime lifetime_;
};

} // namespace platform
