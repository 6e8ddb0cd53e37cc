/*
 * Declares the central role of a simulated device, which scans the shared SimAir, connects to
 * peers and hands each peer out as a SimRemotePeripheral. The owning SimDevice calls
 * radioStateChanged when its Bluetooth state changes. SimDevice::advertise calls hear on the
 * centrals of every other device. The device calls dropLink when a peer powers off or stops
 * hosting its GATT server. Links and peripherals are keyed by the peer's address, so peripherals_
 * holds at most one peripheral per peer.
 */
#pragma once

#include "platform/bluetooth/CentralManager.h"
#include "platform/bluetooth/sim/SimLifetime.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>

namespace platform {

class SimAir;
class SimDevice;
class SimRemotePeripheral;

// The central manager of a simulated device.
class SimCentralManager final : public CentralManager {
public:
    SimCentralManager(SimDevice& device, std::shared_ptr<SimAir> air);
    ~SimCentralManager() override;

    ManagerState state() const override { return state_; }
    bool isScanning() const override { return scanning_; }
    // The delegate is held weakly, so the caller keeps it alive; delegate() returns null once it
    // is gone.
    void setDelegate(std::weak_ptr<CentralManagerDelegate> delegate) override { delegate_ = std::move(delegate); }
    std::shared_ptr<CentralManagerDelegate> delegate() const override { return delegate_.lock(); }
    void scanForPeripherals(std::optional<std::vector<BluetoothUUID>> serviceUUIDs, ScanOptions options) override;
    void stopScan() override;
    void connect(const std::shared_ptr<Peripheral>& peripheral) override;
    void cancelPeripheralConnection(const std::shared_ptr<Peripheral>& peripheral) override;

    // What the last scan asked for, for tests.
    const std::optional<std::vector<BluetoothUUID>>& scanFilter() const { return scanFilter_; }
    const ScanOptions& scanOptions() const { return scanOptions_; }
    int scanStartCount() const { return scanStarts_; }
    int connectionCancelCount() const { return cancels_; }
    // SimRemotePeripheral checks this at the moment it answers each request, not when the request
    // was made.
    bool isConnectedTo(const SimDevice& peer) const;
    bool isConnectingTo(const SimDevice& peer) const;

    SimDevice& device() const { return device_; }
    SimAir& air() const { return *air_; }

    // For the simulated air and devices.
    void radioStateChanged();
    void hear(SimDevice& advertiser);
    void dropLink(SimDevice& peer, const BluetoothError& error);

private:
    enum class LinkState { connecting, connected };
    struct Link {
        LinkState state;
        // Taken from attempts_ and handed to completeConnection together with the peer.
        std::uint64_t attempt;
    };

    std::shared_ptr<SimRemotePeripheral> peripheralFor(SimDevice& peer);
    SimRemotePeripheral* ownPeripheral(const std::shared_ptr<Peripheral>& peripheral) const;
    void adoptRadioState();
    void scanTick(std::uint64_t generation);
    void completeConnection(SimDevice& peer, std::uint64_t attempt);

    SimDevice& device_;
    std::shared_ptr<SimAir> air_;
    std::weak_ptr<CentralManagerDelegate> delegate_;
    ManagerState state_ = ManagerState::unknown;

    bool scanning_ = false;
    std::uint64_t scanGeneration_ = 0;
    std::optional<std::vector<BluetoothUUID>> scanFilter_;
    ScanOptions scanOptions_;
    std::set<const SimDevice*> heardThisScan_;
    int scanStarts_ = 0;
    int cancels_ = 0;

    std::uint64_t attempts_ = 0;
    std::map<const SimDevice*, Link> links_;
    std::map<const SimDevice*, std::shared_ptr<SimRemotePeripheral>> peripherals_;
    SimLifetime lifetime_;
};

} // namespace platform
