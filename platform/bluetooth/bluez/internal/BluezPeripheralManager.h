#pragma once

#include "platform/bluetooth/PeripheralManager.h"
#include "platform/bluez/BluezSession.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform::bluez {

// The peripheral role on BlueZ: advertises through our LEAdvertisement1
// object and publishes services as a GATT application. Main queue only; its
// bus-thread half reports back on the main queue.
class BluezPeripheralManager final : public PeripheralManager {
public:
    explicit BluezPeripheralManager(std::shared_ptr<BluezSession> session);
    ~BluezPeripheralManager() override;

    ManagerState state() const override { return state_; }
    bool isAdvertising() const override { return advertising_; }
    void setDelegate(std::weak_ptr<PeripheralManagerDelegate> delegate) override { delegate_ = std::move(delegate); }
    std::shared_ptr<PeripheralManagerDelegate> delegate() const override { return delegate_.lock(); }
    void startAdvertising(const AdvertisementData& advertisement) override;
    void stopAdvertising() override;
    void addService(const MutableService& service) override;
    void removeAllServices() override;

private:
    class Link;

    void adoptState(ManagerState state);
    void advertisingFailed(std::uint64_t generation, const BusError& error);
    void advertisementReleased();
    void scheduleAdvertise();
    void publish();

    const std::shared_ptr<BluezSession> session_;
    const std::shared_ptr<void> alive_ = std::make_shared<char>();
    std::shared_ptr<Link> link_;
    std::weak_ptr<PeripheralManagerDelegate> delegate_;
    ManagerState state_ = ManagerState::unknown;
    bool advertising_ = false;
    // What BlueZ is to advertise once the running block is done, which
    // request that is, and the last request handed over to BlueZ.
    std::optional<AdvertisementData> wanted_;
    std::uint64_t generation_ = 0;
    std::uint64_t handedOver_ = 0;
    bool advertiseScheduled_ = false;
    std::vector<MutableService> services_;
};

} // namespace platform::bluez
