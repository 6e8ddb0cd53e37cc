#pragma once

#include "platform/bluetooth/BluetoothRadio.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace platform {

namespace bluez {
class BluezSession;
}

// This device's Bluetooth adapter under BlueZ, reached over the system bus:
// its managers advertise, scan and connect through the adapter. Install it as
// the BluetoothRadio; BluezLocationServices ranges iBeacons through the same
// connection (installBluezRadio installs both). The bus is served by a thread
// of its own; every delegate event still arrives on the main queue.
class BluezRadio final : public BluetoothRadio {
public:
    // Connects to the bus at `busAddress` (empty: the system bus) and looks
    // at `adapter` ("hci0"), waiting up to `wait` of real time for BlueZ to
    // answer. Nothing, with `problem` saying why, without a bus, BlueZ or
    // that adapter.
    static std::unique_ptr<BluezRadio> open(const std::string& adapter, std::string& problem,
        const std::string& busAddress = {}, std::chrono::milliseconds wait = std::chrono::seconds(5));
    ~BluezRadio() override;

    const std::string& adapterName() const { return adapterName_; }

    // The connection to BlueZ, for whatever else uses this adapter.
    const std::shared_ptr<bluez::BluezSession>& session() const { return session_; }

    std::unique_ptr<CentralManager> makeCentralManager() override;
    std::unique_ptr<PeripheralManager> makePeripheralManager() override;

private:
    BluezRadio(std::shared_ptr<bluez::BluezSession> session, std::string adapterName);

    std::shared_ptr<bluez::BluezSession> session_;
    const std::string adapterName_;
};

// The adapter the user named with `--adapter NAME` among `arguments` or, without
// it, in the environment value TOLVEN_BLUETOOTH_ADAPTER; nothing when neither
// names one.
std::optional<std::string> bluetoothAdapterChoice(int argc, const char* const* argv);

} // namespace platform
