#pragma once

#include "platform/foundation/Clock.h"
#include "platform/location/IBeaconAdvertisement.h"
#include "platform/location/LocationManager.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace platform::bluez {

class BluezSession;

// Beacon regions ranged from the adapter's discovery: every iBeacon heard
// (manufacturer data of company 0x004C) is a sighting; a monitored region is
// entered at the first sighting of one of its beacons and left after
// kExitDelay without any, on the platform clock. Ranging reports come once a
// second with the beacons heard in the last kRangingWindow. Linux has no
// location permission, so the manager is always authorised; access to
// Bluetooth is the bus's to refuse. Main queue only.
class BluezLocationManager final : public LocationManager {
public:
    static constexpr Duration kExitDelay = std::chrono::seconds(30);
    static constexpr Duration kRangingInterval = std::chrono::seconds(1);
    static constexpr Duration kRangingWindow = std::chrono::seconds(2);

    explicit BluezLocationManager(std::shared_ptr<BluezSession> session);
    ~BluezLocationManager() override;

    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) override;
    std::shared_ptr<LocationManagerDelegate> delegate() const override { return delegate_.lock(); }
    AuthorizationStatus authorizationStatus() const override { return AuthorizationStatus::authorizedAlways; }
    void requestAlwaysAuthorization() override { }
    void setAllowsBackgroundLocationUpdates(bool) override { }
    void setPausesLocationUpdatesAutomatically(bool) override { }
    void startUpdatingLocation() override { }
    void stopUpdatingLocation() override { }
    void startMonitoring(const BeaconRegion& region) override;
    void stopMonitoring(const BeaconRegion& region) override;
    void startRangingBeacons(const BeaconRegion& region) override;
    void stopRangingBeacons(const BeaconRegion& region) override;
    void requestState(const BeaconRegion& region) override;
    bool isMonitoringAvailableForBeaconRegions() const override { return true; }

    // From the bus-thread half: `beacon` heard at `rssi` dBm.
    void heard(const IBeaconAdvertisement& beacon, int rssi);

private:
    class Link;
    struct Sighting {
        MonotonicTime at;
        int rssi;
        std::int8_t measuredPower;
    };
    struct Monitored {
        BeaconRegion region;
        RegionState state = RegionState::outside;
        bool exitCheckScheduled = false;
    };
    using BeaconKey = std::tuple<BluetoothUUID, std::uint16_t, std::uint16_t>;

    template<typename Task> void later(Duration delay, Task task);
    std::optional<MonotonicTime> lastSightingIn(const BeaconRegion& region) const;
    RegionState stateOf(const BeaconRegion& region) const;
    void changeState(Monitored& entry, RegionState state);
    void checkExit(const std::string& identifier);
    void rangingTick(std::uint64_t generation);
    void updateDiscovery();

    const std::shared_ptr<BluezSession> session_;
    const std::shared_ptr<void> alive_ = std::make_shared<char>();
    std::shared_ptr<Link> link_;
    std::weak_ptr<LocationManagerDelegate> delegate_;
    std::map<BeaconKey, Sighting> sightings_;
    std::map<std::string, Monitored> monitored_;
    std::map<std::string, BeaconRegion> ranged_;
    std::uint64_t rangingGeneration_ = 0;
    bool discovering_ = false;
};

} // namespace platform::bluez
