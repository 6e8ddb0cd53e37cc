/*
 * Declares the main-queue central manager, the per-device link records it keeps, and the entry
 * points its bus-thread link calls back through.
 */
#pragma once

#include "platform/bluetooth/CentralManager.h"
#include "platform/bluetooth/bluez/internal/BluezCentralLink.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace platform::bluez {

class BluezRemotePeripheral;

// The central role on BlueZ: discovery on the adapter with the scan's filter,
// Device1 connections, and the devices' GATT objects. Main queue only, like
// every delegate event; its bus-thread half reports back on the main queue.
class BluezCentralManager final : public CentralManager {
public:
    explicit BluezCentralManager(std::shared_ptr<BluezSession> session);
    ~BluezCentralManager() override;

    ManagerState state() const override { return state_; }
    bool isScanning() const override { return scanning_; }
    void setDelegate(std::weak_ptr<CentralManagerDelegate> delegate) override { delegate_ = std::move(delegate); }
    std::shared_ptr<CentralManagerDelegate> delegate() const override { return delegate_.lock(); }
    void scanForPeripherals(std::optional<std::vector<BluetoothUUID>> serviceUUIDs, ScanOptions options) override;
    void stopScan() override;
    void connect(const std::shared_ptr<Peripheral>& peripheral) override;
    void cancelPeripheralConnection(const std::shared_ptr<Peripheral>& peripheral) override;

    // True only from an accepted connected() call until the link is cancelled, dropped or cleared
    // by power loss.
    bool isConnectedTo(const std::string& device) const;

    // From the bus-thread half.
    void adoptState(ManagerState state);
    void heard(const std::string& device, const AdvertisementData& advertisement, int rssi);
    // `attempt` must equal the number connect() recorded for the device, or the call is ignored.
    void connected(const std::string& device, std::uint64_t attempt);
    void failedToConnect(const std::string& device, std::uint64_t attempt, const BluetoothError& error);
    void linkDropped(const std::string& device);

private:
    enum class LinkState { connecting, connected };
    struct Link {
        LinkState state;
        // The number connect() gave this attempt; callbacks carrying another number are ignored.
        std::uint64_t attempt;
    };

    std::shared_ptr<BluezRemotePeripheral> peripheralFor(const std::string& device);
    BluezRemotePeripheral* ownPeripheral(const std::shared_ptr<Peripheral>& peripheral) const;
    void dropAllLinks(const BluetoothError& error);

    const std::shared_ptr<BluezSession> session_;
    // Posted tasks hold weak copies of this token, which expire once the manager is destroyed.
    const std::shared_ptr<void> alive_ = std::make_shared<char>();
    // Declared after session_ and alive_ because its constructor reads both, and members
    // initialize in declaration order.
    const std::shared_ptr<BluezCentralLink> link_;
    std::weak_ptr<CentralManagerDelegate> delegate_;
    ManagerState state_ = ManagerState::unknown;

    bool scanning_ = false;
    std::optional<std::vector<BluetoothUUID>> scanFilter_;
    ScanOptions scanOptions_;
    // Devices reported during the current scan; consulted only when duplicates are not allowed.
    std::set<std::string> heardThisScan_;

    std::uint64_t attempts_ = 0;
    // One record per device being connected or connected; no record means the device is idle.
    std::map<std::string, Link> links_;
    // Filled by peripheralFor and never erased by these methods.
    std::map<std::string, std::shared_ptr<BluezRemotePeripheral>> peripherals_;
};

} // namespace platform::bluez
