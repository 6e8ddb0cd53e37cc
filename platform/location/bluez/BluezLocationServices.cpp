/*
 * Makes BlueZ-backed location managers that share the radio's session. When an adapter opens, it
 * installs the radio and these services for the whole process.
 */
#include "platform/location/bluez/BluezLocationServices.h"

#include "platform/bluetooth/bluez/BluezRadio.h"
#include "platform/foundation/Console.h"
#include "platform/location/bluez/BluezLocationManager.h"

namespace platform {

BluezLocationServices::BluezLocationServices(const BluezRadio& radio)
    : session_(radio.session())
{
}

BluezLocationServices::~BluezLocationServices() = default;

std::unique_ptr<LocationManager> BluezLocationServices::makeLocationManager()
{
    return std::make_unique<bluez::BluezLocationManager>(session_);
}

bool installBluezRadio(const std::string& adapter)
{
    std::string problem;
    auto radio = BluezRadio::open(adapter, problem);
    // When open yields no radio, problem is printed with the notice of the fallback.
    if (!radio) {
        console("Bluetooth: " + problem + "; using the simulated radio");
        return false;
    }
    // Like the simulated phone, the radio stays for the whole process.
    auto* location = new BluezLocationServices(*radio);
    BluetoothRadio::install(radio.release());
    LocationServices::install(location);
    console("Bluetooth: adapter " + adapter + " through BlueZ");
    return true;
}

} // namespace platform
