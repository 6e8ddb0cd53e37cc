#pragma once

#include "platform/location/LocationServices.h"

#include <memory>
#include <string>

namespace platform {

class BluezRadio;

namespace bluez {
class BluezSession;
}

// Location managers that range iBeacons from the discovery of a BluezRadio's
// adapter, over the radio's own connection to BlueZ. Install it as the
// LocationServices beside the radio.
class BluezLocationServices final : public LocationServices {
public:
    explicit BluezLocationServices(const BluezRadio& radio);
    ~BluezLocationServices() override;

    std::unique_ptr<LocationManager> makeLocationManager() override;

private:
    std::shared_ptr<bluez::BluezSession> session_;
};

// Installs the BluezRadio of `adapter` as this process's Bluetooth, and its
// BluezLocationServices as its location, when BlueZ offers that adapter, and
// says which radio runs in one console line. Returns whether it did;
// otherwise nothing is installed, and the caller's simulated radio stays.
// Both live until the process ends.
bool installBluezRadio(const std::string& adapter);

} // namespace platform
