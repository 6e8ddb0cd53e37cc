#pragma once

#include "platform/bluetooth/AdvertisementData.h"
#include "platform/bluetooth/BluetoothError.h"
#include "platform/bluetooth/Peripheral.h"
#include "platform/bluez/BluezSession.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace platform::bluez {

class BluezCentralManager;

// A BlueZ error in the platform's terms: what the delegates receive.
BluetoothError bluetoothErrorFor(const BusError& error);

// The bus-thread half of a central manager: discovery of this manager,
// connections, the GATT objects of connected devices, and writes. It learns
// devices from the adapter's cache and reports to its manager on the main
// queue. Its request methods run on the bus thread; post them with `run`.
class BluezCentralLink final : public AdapterObserver, public std::enable_shared_from_this<BluezCentralLink> {
public:
    BluezCentralLink(BluezCentralManager& manager, std::weak_ptr<void> managerAlive, BluezSession& session);

    // Runs `request` on the bus thread with this link. Safe from any thread.
    void run(std::function<void(BluezCentralLink&)> request);

    void attach();
    void detach();

    void scan(DiscoveryRequest request);
    void stopScan();
    void connect(const std::string& device, std::uint64_t attempt);
    void disconnect(const std::string& device);

    // Answers go to `peripheral` on the main queue while its link is up.
    void discoverServices(const std::string& device, std::optional<std::vector<BluetoothUUID>> filter,
        std::weak_ptr<Peripheral> peripheral);
    void discoverCharacteristics(const std::string& device, std::optional<std::vector<BluetoothUUID>> filter,
        std::shared_ptr<Service> service, std::weak_ptr<Peripheral> peripheral);
    void write(std::vector<std::uint8_t> value, std::shared_ptr<Characteristic> characteristic, WriteType type,
        std::weak_ptr<Peripheral> peripheral);
    void readRSSI(const std::string& device, std::weak_ptr<Peripheral> peripheral);

    void adapterStateChanged(AdapterState state) override;
    void deviceChanged(const std::string& path, const std::set<std::string>& changed) override;
    void deviceRemoved(const std::string& path) override;

private:
    template<typename Task> void toManager(Task task);
    template<typename Task> void toPeripheral(const std::weak_ptr<Peripheral>& peripheral, Task task);
    void answerServices(const std::string& device);
    std::shared_ptr<Service> serviceObject(const std::string& path, const BluetoothUUID& uuid, bool primary);

    BluezCentralManager* const manager_;
    const std::weak_ptr<void> managerAlive_;
    // Whoever posts to this link holds the session, so it outlives every request.
    BluezSession& session_;
    bool scanning_ = false;
    std::map<std::string, GCancellable*> connecting_;
    // Devices whose connection we made and that have not dropped it since.
    std::set<std::string> connected_;
    // Service discoveries waiting for BlueZ to resolve a device's services.
    std::map<std::string, std::vector<std::pair<std::optional<std::vector<BluetoothUUID>>, std::weak_ptr<Peripheral>>>>
        waitingForServices_;
    // The objects handed out for BlueZ's GATT objects, by object path.
    std::map<std::string, std::shared_ptr<Service>> services_;
    std::map<std::string, std::shared_ptr<Characteristic>> characteristics_;
    std::map<const Service*, std::string> servicePaths_;
    std::map<const Characteristic*, std::string> characteristicPaths_;
};

} // namespace platform::bluez
