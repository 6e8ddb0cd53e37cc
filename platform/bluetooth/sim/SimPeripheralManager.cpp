/*
 * Implements advertising and service publishing for a simulated device by forwarding to the device
 * itself. The manager attaches to the device when it is built and detaches when destroyed. It
 * learns the radio state only through a zero-delay post, so state() stays unknown, and
 * startAdvertising and addService are ignored, until the main queue runs.
 */
#include "platform/bluetooth/sim/SimPeripheralManager.h"

#include "platform/bluetooth/sim/SimAir.h"
#include "platform/bluetooth/sim/SimDevice.h"

namespace platform {

SimPeripheralManager::SimPeripheralManager(SimDevice& device, std::shared_ptr<SimAir> air)
    : device_(device)
    , air_(std::move(air))
{
    // Attached before the first post, so later device changes already reach this manager.
    device_.attach(this);
    radioStateChanged();
}

SimPeripheralManager::~SimPeripheralManager()
{
    // Withdraws the device's advertisement only if this manager still believes it is advertising.
    if (advertising_)
        device_.advertise(std::nullopt);
    device_.detach(this);
}

void SimPeripheralManager::radioStateChanged()
{
    lifetime_.post(Duration::zero(), [this] { adoptRadioState(); });
}

void SimPeripheralManager::adoptRadioState()
{
    auto state = device_.bluetoothState();
    // Repeated posts for one change reach the delegate once.
    if (state == state_)
        return;
    state_ = state;
    // The device has already cleared its advertisement; this only brings the local flag in line.
    if (state != ManagerState::poweredOn)
        advertising_ = false;
    if (auto delegate = delegate_.lock())
        delegate->peripheralManagerDidUpdateState(*this);
}

void SimPeripheralManager::startAdvertising(const AdvertisementData& advertisement)
{
    if (state_ != ManagerState::poweredOn)
        return;
    advertising_ = true;
    // Calling again replaces the device's advertisement.
    device_.advertise(advertisement);
}

void SimPeripheralManager::stopAdvertising()
{
    if (!advertising_)
        return;
    advertising_ = false;
    device_.advertise(std::nullopt);
}

void SimPeripheralManager::addService(const MutableService& service)
{
    if (state_ == ManagerState::poweredOn)
        device_.mutablePublishedServices().push_back(service);
}

void SimPeripheralManager::removeAllServices()
{
    // Clears the device's whole published list, whoever added to it.
    device_.mutablePublishedServices().clear();
}

} // namespace platform
