/*
 * Wakes the reader scan from beacon events. listen makes the watcher the location manager's
 * delegate, and startWatching starts location updates, monitoring and ranging of the one reader
 * region. The callbacks then chain: monitoring leads to a state request, the state turns ranging
 * on or off, and a ranged beacon or a region entry calls ReaderConnector::startScanDroppingErrors.
 * The region is a member copy, so the notification flags that watchBeaconRegion sets stay on for
 * later start and stop calls.
 */
#include "card/BeaconWatcher.h"

#include "card/CardStrings.h"
#include "platform/location/LocationServices.h"

namespace lumitrex {

namespace {

// The region each watcher begins with; its notification flags change only on the watcher's own
// copy, in watchBeaconRegion.
platform::BeaconRegion readerBeaconRegion()
{
    return platform::BeaconRegion { platform::BluetoothUUID::fromString("B9407F30-F5F8-466E-AFF9-25556B57FE6D").value(),
        1, 2, CardStrings::beaconIdentifier };
}

} // namespace

BeaconWatcher::BeaconWatcher(ReaderConnector& reader, const CardSettings& settings)
    : reader_(reader)
    , settings_(settings)
    , beaconRegion_(readerBeaconRegion())
    , locationManager_(platform::LocationServices::current().makeLocationManager())
{
}

void BeaconWatcher::listen()
{
    locationManager_->setDelegate(weak_from_this());
    locationManager_->requestAlwaysAuthorization();
    locationManager_->setAllowsBackgroundLocationUpdates(true);
    locationManager_->setPausesLocationUpdatesAutomatically(false);
}

platform::AuthorizationStatus BeaconWatcher::authorizationStatus() const
{
    return locationManager_->authorizationStatus();
}

void BeaconWatcher::startWatching()
{
    locationManager_->startUpdatingLocation();
    locationManager_->startMonitoring(beaconRegion_);
    locationManager_->startRangingBeacons(beaconRegion_);
    // Monitoring has already started with the region as built; where beacon monitoring is
    // available, it is started again with entry, exit and on-display notifications switched on.
    if (locationManager_->isMonitoringAvailableForBeaconRegions())
        watchBeaconRegion();
}

void BeaconWatcher::watchBeaconRegion()
{
    beaconRegion_.notifyEntryStateOnDisplay = true;
    beaconRegion_.notifyOnExit = true;
    beaconRegion_.notifyOnEntry = true;
    locationManager_->startMonitoring(beaconRegion_);
}

void BeaconWatcher::stopWatching()
{
    locationManager_->stopUpdatingLocation();
    locationManager_->stopMonitoring(beaconRegion_);
    locationManager_->stopRangingBeacons(beaconRegion_);
}

void BeaconWatcher::locationManagerDidChangeAuthorization(
    platform::LocationManager& manager, platform::AuthorizationStatus status)
{
    // All three must hold: Always authorisation, background mode on and beacon monitoring
    // available. Any other authorisation change starts nothing.
    if (status == platform::AuthorizationStatus::authorizedAlways && settings_.backgroundModeIsOn()
        && manager.isMonitoringAvailableForBeaconRegions())
        watchBeaconRegion();
}

void BeaconWatcher::locationManagerDidStartMonitoring(platform::LocationManager& manager, const platform::BeaconRegion&)
{
    // Asks for the state of the watcher's own region, whatever region the callback names, so that
    // locationManagerDidDetermineState decides about ranging.
    manager.requestState(beaconRegion_);
}

void BeaconWatcher::locationManagerDidDetermineState(
    platform::LocationManager& manager, platform::RegionState state, const platform::BeaconRegion&)
{
    // A state that is neither inside nor outside leaves ranging as it was.
    if (state == platform::RegionState::inside)
        manager.startRangingBeacons(beaconRegion_);
    else if (state == platform::RegionState::outside)
        manager.stopRangingBeacons(beaconRegion_);
}

void BeaconWatcher::locationManagerDidRangeBeacons(
    platform::LocationManager&, const std::vector<platform::Beacon>& beacons, const platform::BeaconRegion&)
{
    if (beacons.empty())
        return;
    // Only the first beacon in the list counts. A raw proximity from 0 to 3 starts a scan and any
    // other value is ignored; unlike region entry, neither background mode nor a running scan is
    // checked.
    auto proximity = static_cast<int>(beacons.front().proximity);
    if (proximity >= 0 && proximity <= 3)
        reader_.startScanDroppingErrors();
}

void BeaconWatcher::locationManagerDidEnterRegion(platform::LocationManager&, const platform::BeaconRegion&)
{
    if (settings_.backgroundModeIsOn() && !reader_.isScanning())
        reader_.startScanDroppingErrors();
}

// Leaving the region stops nothing here; ranging stops only when a determined state is outside.
void BeaconWatcher::locationManagerDidExitRegion(platform::LocationManager&, const platform::BeaconRegion&)
{
}

} // namespace lumitrex
