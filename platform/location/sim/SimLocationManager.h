/*
 * Declares the location manager of a simulated device, which takes its surroundings from a shared
 * SimAir and is owned alongside a SimDevice. Requests made through the LocationManager interface
 * are stored in flags, maps and counters that tests read back through the accessors. The device
 * reports changes through authorizationChanged and surroundingsChanged. Monitored regions keep
 * their last known RegionState. Ranged regions are kept in a separate map, and the ranging loop is
 * tracked by a running flag and a generation number.
 */
#pragma once

#include "platform/bluetooth/sim/SimLifetime.h"
#include "platform/location/LocationManager.h"

#include <map>
#include <memory>
#include <string>

namespace platform {

// Forward declarations are enough here because SimAir is only held through a shared_ptr and
// SimDevice only through a reference.
class SimAir;
class SimDevice;

// The location manager of a simulated device. Its beacon regions follow the
// beacons in range of the device; ranging reports come once per ranging
// interval, also when no beacon is in sight.
class SimLocationManager final : public LocationManager {
public:
    // The device is held by reference, not owned, so the device must outlive the manager.
    SimLocationManager(SimDevice& device, std::shared_ptr<SimAir> air);
    ~SimLocationManager() override;

    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) override;
    // Returns null once the delegate's last shared owner has released it, because only a weak
    // reference is kept.
    std::shared_ptr<LocationManagerDelegate> delegate() const override { return delegate_.lock(); }
    AuthorizationStatus authorizationStatus() const override;
    void requestAlwaysAuthorization() override;
    // These setters only store the request in a flag, and the test accessors below return that
    // flag.
    void setAllowsBackgroundLocationUpdates(bool allows) override { allowsBackgroundUpdates_ = allows; }
    void setPausesLocationUpdatesAutomatically(bool pauses) override { pausesAutomatically_ = pauses; }
    void startUpdatingLocation() override { updatingLocation_ = true; }
    void stopUpdatingLocation() override { updatingLocation_ = false; }
    void startMonitoring(const BeaconRegion& region) override;
    void stopMonitoring(const BeaconRegion& region) override;
    void startRangingBeacons(const BeaconRegion& region) override;
    void stopRangingBeacons(const BeaconRegion& region) override;
    void requestState(const BeaconRegion& region) override;
    bool isMonitoringAvailableForBeaconRegions() const override;

    // What the manager was asked for, for tests.
    bool allowsBackgroundLocationUpdates() const { return allowsBackgroundUpdates_; }
    bool pausesLocationUpdatesAutomatically() const { return pausesAutomatically_; }
    bool isUpdatingLocation() const { return updatingLocation_; }
    std::vector<BeaconRegion> monitoredRegions() const;
    std::vector<BeaconRegion> rangedRegions() const;
    int monitoringStartCount() const { return monitoringStarts_; }
    int rangingStartCount() const { return rangingStarts_; }

    // For the simulated device.
    void authorizationChanged();
    void surroundingsChanged();

private:
    // Pairs a monitored region with the state last determined for it.
    struct Monitored {
        BeaconRegion region;
        RegionState state;
    };

    RegionState stateOf(const BeaconRegion& region) const;
    std::vector<Beacon> beaconsIn(const BeaconRegion& region) const;
    // Each tick is handed a generation number, which is kept in rangingGeneration_.
    void rangingTick(std::uint64_t generation);

    SimDevice& device_;
    std::shared_ptr<SimAir> air_;
    std::weak_ptr<LocationManagerDelegate> delegate_;
    bool allowsBackgroundUpdates_ = false;
    // This is the only flag that starts true; the other two start false until their setters are
    // called.
    bool pausesAutomatically_ = true;
    bool updatingLocation_ = false;
    std::map<std::string, Monitored> monitored_;
    std::map<std::string, BeaconRegion> ranged_;
    int monitoringStarts_ = 0;
    int rangingStarts_ = 0;
    bool rangingLoopRunning_ = false;
    std::uint64_t rangingGeneration_ = 0;
    SimLifetime lifetime_;
};

} // namespace platform
