/*
 * Makes the simulated device broadcast a fixed beacon identity, kProximityUUID with kMajor and
 * kMinor, from start until stop or destruction.
 */
#include "devstack/radio/ReaderBeacon.h"

#include "platform/bluetooth/sim/SimDevice.h"

namespace devstack {

const platform::BluetoothUUID ReaderBeacon::kProximityUUID
    = *platform::BluetoothUUID::fromString("B9407F30-F5F8-466E-AFF9-25556B57FE6D");

ReaderBeacon::ReaderBeacon(platform::SimDevice& device)
    : device_(device)
{
}

ReaderBeacon::~ReaderBeacon()
{
    stop();
}

void ReaderBeacon::start()
{
    device_.setBeacon(platform::Beacon { kProximityUUID, kMajor, kMinor });
}

void ReaderBeacon::stop()
{
    // The beacon is cleared only when one is set, so a repeated stop does nothing.
    if (device_.beacon())
        device_.setBeacon(std::nullopt);
}

} // namespace devstack
