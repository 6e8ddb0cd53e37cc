/*
 * Simulates a location manager on top of a SimDevice. It attaches to the device when built and
 * detaches when destroyed, and it reads authorisation, availability and the beacons in range from
 * that device. Region state follows the beacons in range, not a timer. authorizationChanged and
 * surroundingsChanged work out the states again and post the events through lifetime_ with no
 * delay; ranging ticks use the air's ranging interval. The start counters and the region lists
 * show what was requested.
 */
#include "platform/location/sim/SimLocationManager.h"

#include "platform/bluetooth/sim/SimAir.h"
#include "platform/bluetooth/sim/SimDevice.h"

#include <algorithm>

namespace platform {

namespace {

// A missing major or minor matches any value.
bool matches(const BeaconRegion& region, const Beacon& beacon)
{
    return beacon.proximityUUID == region.proximityUUID && (!region.major || *region.major == beacon.major)
        && (!region.minor || *region.minor == beacon.minor);
}

} // namespace

SimLocationManager::SimLocationManager(SimDevice& device, std::shared_ptr<SimAir> air)
    : device_(device)
    , air_(std::move(air))
{
    device_.attach(this);
}

SimLocationManager::~SimLocationManager()
{
    device_.detach(this);
}

void SimLocationManager::setDelegate(std::weak_ptr<LocationManagerDelegate> delegate)
{
    delegate_ = std::move(delegate);
    // A live new delegate hears the authorisation, and the monitored regions are checked again.
    if (!delegate_.expired())
        authorizationChanged();
}

AuthorizationStatus SimLocationManager::authorizationStatus() const
{
    return device_.locationAuthorization();
}

void SimLocationManager::requestAlwaysAuthorization()
{
    device_.requestAlwaysAuthorization();
}

bool SimLocationManager::isMonitoringAvailableForBeaconRegions() const
{
    return device_.isMonitoringAvailable();
}

void SimLocationManager::authorizationChanged()
{
    // The status is read when the task runs, after the current call returns.
    lifetime_.post(Duration::zero(), [this] {
        if (auto delegate = delegate_.lock())
            delegate->locationManagerDidChangeAuthorization(*this, device_.locationAuthorization());
    });
    // Authorisation decides whether region events are sent, so the states are worked out again
    // right away.
    surroundingsChanged();
}

std::vector<Beacon> SimLocationManager::beaconsIn(const BeaconRegion& region) const
{
    auto beacons = device_.beaconsInRange();
    std::erase_if(beacons, [&](const Beacon& beacon) { return !matches(region, beacon); });
    return beacons;
}

RegionState SimLocationManager::stateOf(const BeaconRegion& region) const
{
    return beaconsIn(region).empty() ? RegionState::outside : RegionState::inside;
}

void SimLocationManager::startMonitoring(const BeaconRegion& region)
{
    ++monitoringStarts_;
    // The state starts from what is in range now and raises no entry event. Without Always
    // authorisation or availability, the region is still recorded, but no start is reported.
    monitored_.insert_or_assign(region.identifier, Monitored { region, stateOf(region) });
    if (device_.locationAuthorization() != AuthorizationStatus::authorizedAlways || !device_.isMonitoringAvailable())
        return;
    lifetime_.post(Duration::zero(), [this, region] {
        if (auto delegate = delegate_.lock(); delegate && monitored_.contains(region.identifier))
            delegate->locationManagerDidStartMonitoring(*this, region);
    });
}

void SimLocationManager::stopMonitoring(const BeaconRegion& region)
{
    monitored_.erase(region.identifier);
}

void SimLocationManager::requestState(const BeaconRegion& region)
{
    lifetime_.post(Duration::zero(), [this, region] {
        if (auto delegate = delegate_.lock())
            delegate->locationManagerDidDetermineState(*this, stateOf(region), region);
    });
}

void SimLocationManager::surroundingsChanged()
{
    bool monitoring
        = device_.locationAuthorization() == AuthorizationStatus::authorizedAlways && device_.isMonitoringAvailable();
    // States stay current even without authorisation, so no old change is replayed when
    // authorisation returns; only changes are reported.
    for (auto& [identifier, entry] : monitored_) {
        auto state = stateOf(entry.region);
        if (state == entry.state)
            continue;
        entry.state = state;
        if (!monitoring)
            continue;
        lifetime_.post(Duration::zero(), [this, region = entry.region, state] {
            auto delegate = delegate_.lock();
            if (!delegate)
                return;
            if (state == RegionState::inside && region.notifyOnEntry)
                delegate->locationManagerDidEnterRegion(*this, region);
            if (state == RegionState::outside && region.notifyOnExit)
                delegate->locationManagerDidExitRegion(*this, region);
            delegate->locationManagerDidDetermineState(*this, state, region);
        });
    }
}

void SimLocationManager::startRangingBeacons(const BeaconRegion& region)
{
    ++rangingStarts_;
    ranged_.insert_or_assign(region.identifier, region);
    // One timer serves all regions, and later regions just join the map.
    if (rangingLoopRunning_)
        return;
    rangingLoopRunning_ = true;
    auto generation = ++rangingGeneration_;
    lifetime_.post(air_->timing().rangingInterval, [this, generation] { rangingTick(generation); });
}

void SimLocationManager::stopRangingBeacons(const BeaconRegion& region)
{
    ranged_.erase(region.identifier);
    if (ranged_.empty()) {
        rangingLoopRunning_ = false;
        // Bumping the generation makes the pending tick return without posting another.
        ++rangingGeneration_;
    }
}

void SimLocationManager::rangingTick(std::uint64_t generation)
{
    if (generation != rangingGeneration_)
        return;
    auto status = device_.locationAuthorization();
    // When-in-use is enough for ranging, unlike monitoring. A tick without authorisation reports
    // nothing but keeps the timer going.
    bool authorized
        = status == AuthorizationStatus::authorizedAlways || status == AuthorizationStatus::authorizedWhenInUse;
    // The delegate may change what is ranged while it hears the reports.
    auto regions = ranged_;
    for (const auto& [identifier, region] : regions)
        if (auto delegate = delegate_.lock(); delegate && authorized)
            delegate->locationManagerDidRangeBeacons(*this, beaconsIn(region), region);
    // Checked again, because the delegate may have stopped ranging meanwhile.
    if (generation == rangingGeneration_)
        lifetime_.post(air_->timing().rangingInterval, [this, generation] { rangingTick(generation); });
}

std::vector<BeaconRegion> SimLocationManager::monitoredRegions() const
{
    std::vector<BeaconRegion> regions;
    // The regions come in identifier order, as the map keeps them.
    for (const auto& [identifier, entry] : monitored_)
        regions.push_back(entry.region);
    return regions;
}

std::vector<BeaconRegion> SimLocationManager::rangedRegions() const
{
    std::vector<BeaconRegion> regions;
    for (const auto& [identifier, region] : ranged_)
        regions.push_back(region);
    return regions;
}

} // namespace platform
