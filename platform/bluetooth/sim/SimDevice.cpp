/*
 * Implements a device in the simulated air, which owns the device's Bluetooth state,
 * advertisement, hosted GATT services, beacon and location authorization. Each change fans out to
 * the device's own attached managers and to the other devices of the same SimAir. Powering off
 * clears the advertisement and makes every central drop its link to this device. It then tells
 * this device's managers, and finally tells the other devices that their surroundings changed.
 * Beacons are computed on demand from the air's pairwise signal strengths.
 */
#include "platform/bluetooth/sim/SimDevice.h"

#include "platform/bluetooth/sim/SimAir.h"
#include "platform/bluetooth/sim/SimCentralManager.h"
#include "platform/bluetooth/sim/SimPeripheralManager.h"
#include "platform/location/sim/SimLocationManager.h"

#include <algorithm>

namespace platform {

namespace {

// Erases every copy of item; does nothing when the list does not hold it.
template<typename T> void removeFrom(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Bands: -55 and above is immediate, -75 up to -56 is near, anything lower is far; e.g. -60 gives
// near and -80 gives far.
BeaconProximity proximityFor(int rssi)
{
    if (rssi >= -55)
        return BeaconProximity::immediate;
    if (rssi >= -75)
        return BeaconProximity::near;
    return BeaconProximity::far;
}

} // namespace

SimDevice::SimDevice(SimAir& air, std::string name, BluetoothUUID identifier)
    : air_(air)
    , name_(std::move(name))
    , identifier_(identifier)
{
}

SimDevice::~SimDevice() = default;

SimDevice& SimDevice::standalone()
{
    // The air's shared_ptr sits behind a pointer that is never deleted, so the air and this device
    // are never destroyed; both statics are set up once, on the first call.
    static auto* air = new std::shared_ptr<SimAir>(SimAir::make());
    static SimDevice& device = (*air)->addDevice("this device");
    return device;
}

std::unique_ptr<CentralManager> SimDevice::makeCentralManager()
{
    // shared_from_this needs the air to be owned by a shared_ptr, as SimAir::make gives, and each
    // manager then keeps the air alive.
    return std::make_unique<SimCentralManager>(*this, air_.shared_from_this());
}

std::unique_ptr<PeripheralManager> SimDevice::makePeripheralManager()
{
    return std::make_unique<SimPeripheralManager>(*this, air_.shared_from_this());
}

std::unique_ptr<LocationManager> SimDevice::makeLocationManager()
{
    return std::make_unique<SimLocationManager>(*this, air_.shared_from_this());
}

void SimDevice::setBluetoothState(ManagerState state)
{
    if (state == bluetoothState_)
        return;
    bluetoothState_ = state;
    if (state != ManagerState::poweredOn) {
        // Clearing is allowed in any state, since advertise refuses only a non-empty advertisement
        // while not powered on.
        advertise(std::nullopt);
        // The loop covers every device, this one included.
        for (auto& other : air_.devices())
            for (auto* central : other->centralManagers())
                central->dropLink(*this, BluetoothError { 7, "The specified device has disconnected from us." });
    }
    for (auto* manager : centrals_)
        manager->radioStateChanged();
    for (auto* manager : peripheralManagers_)
        manager->radioStateChanged();
    // beaconsInRange skips devices that are not powered on, so the other devices must look at
    // their surroundings again.
    for (auto& other : air_.devices())
        if (other.get() != this)
            other->surroundingsChanged();
}

void SimDevice::advertise(std::optional<AdvertisementData> advertisement)
{
    // Refused silently, and the previous advertisement is kept.
    if (advertisement && bluetoothState_ != ManagerState::poweredOn)
        return;
    advertisement_ = std::move(advertisement);
    if (advertisementObserver_)
        advertisementObserver_(advertisement_);
    if (!advertisement_)
        return;
    for (auto& other : air_.devices())
        if (other.get() != this)
            for (auto* central : other->centralManagers())
                central->hear(*this);
}

void SimDevice::setAdvertisementObserver(std::function<void(const std::optional<AdvertisementData>&)> observer)
{
    advertisementObserver_ = std::move(observer);
}

void SimDevice::hostGattServer(std::vector<SimGattService> services, SimGattServer* server)
{
    gattServices_ = std::move(services);
    // Kept as a raw pointer, so the server must stay alive until stopHostingGattServer.
    gattServer_ = server;
}

void SimDevice::stopHostingGattServer()
{
    for (auto& other : air_.devices())
        for (auto* central : other->centralManagers())
            central->dropLink(*this, BluetoothError { 7, "The specified device has disconnected from us." });
    gattServices_.clear();
    gattServer_ = nullptr;
}

bool SimDevice::takeConnectionFailure()
{
    // Consumes one scripted failure: with a count of 1 the first call returns true and leaves 0,
    // so later calls return false.
    if (failingConnections_ <= 0)
        return false;
    --failingConnections_;
    return true;
}

void SimDevice::setBeacon(std::optional<Beacon> beacon)
{
    beacon_ = std::move(beacon);
    for (auto& other : air_.devices())
        if (other.get() != this)
            other->surroundingsChanged();
}

std::vector<Beacon> SimDevice::beaconsInRange() const
{
    std::vector<Beacon> beacons;
    for (auto& other : air_.devices()) {
        if (other.get() == this || !other->beacon_ || other->bluetoothState_ != ManagerState::poweredOn)
            continue;
        // No signal between the pair means out of range, so that beacon is skipped.
        auto signal = air_.signalStrength(*this, *other);
        if (!signal)
            continue;
        // The copy carries this listener's reading, e.g. a signal of -60 gives rssi -60 and
        // proximity near.
        Beacon beacon = *other->beacon_;
        beacon.rssi = *signal;
        beacon.proximity = proximityFor(*signal);
        beacons.push_back(beacon);
    }
    return beacons;
}

void SimDevice::setLocationAuthorization(AuthorizationStatus status)
{
    if (status == authorization_)
        return;
    authorization_ = status;
    for (auto* manager : locationManagers_)
        manager->authorizationChanged();
}

void SimDevice::requestAlwaysAuthorization()
{
    ++alwaysAuthorizationRequests_;
    // The user is asked only while the question is open.
    bool undecided = authorization_ == AuthorizationStatus::notDetermined
        || authorization_ == AuthorizationStatus::authorizedWhenInUse;
    if (undecided && authorizationAnswer_)
        setLocationAuthorization(*authorizationAnswer_);
}

void SimDevice::detach(SimCentralManager* manager)
{
    removeFrom(centrals_, manager);
}
void SimDevice::detach(SimPeripheralManager* manager)
{
    removeFrom(peripheralManagers_, manager);
}
void SimDevice::detach(SimLocationManager* manager)
{
    removeFrom(locationManagers_, manager);
}

void SimDevice::surroundingsChanged()
{
    for (auto* manager : locationManagers_)
        manager->surroundingsChanged();
}

} // namespace platform
