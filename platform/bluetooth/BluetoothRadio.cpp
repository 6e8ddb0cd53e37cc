#include "platform/bluetooth/BluetoothRadio.h"

#include "platform/foundation/DispatchQueue.h"

#include <atomic>
#include <functional>

namespace platform {

namespace {

// Runs `report` later on the main queue unless the manager that holds `alive`
// is gone by then.
void reportLater(const std::shared_ptr<void>& alive, std::function<void()> report)
{
    DispatchQueue::main().async([alive = std::weak_ptr<void>(alive), report = std::move(report)] {
        if (!alive.expired())
            report();
    });
}

// The managers of a device without Bluetooth: they report `unsupported` once,
// later on the main queue as the platform does, and do nothing else. Like
// every manager they are made and destroyed on the main queue.
class UnsupportedCentralManager final : public CentralManager {
public:
    UnsupportedCentralManager()
    {
        reportLater(alive_, [this] {
            state_ = ManagerState::unsupported;
            if (auto delegate = delegate_.lock())
                delegate->centralManagerDidUpdateState(*this);
        });
    }

    ManagerState state() const override { return state_; }
    bool isScanning() const override { return false; }
    void setDelegate(std::weak_ptr<CentralManagerDelegate> delegate) override { delegate_ = std::move(delegate); }
    std::shared_ptr<CentralManagerDelegate> delegate() const override { return delegate_.lock(); }
    void scanForPeripherals(std::optional<std::vector<BluetoothUUID>>, ScanOptions) override { }
    void stopScan() override { }
    void connect(const std::shared_ptr<Peripheral>&) override { }
    void cancelPeripheralConnection(const std::shared_ptr<Peripheral>&) override { }

private:
    ManagerState state_ = ManagerState::unknown;
    std::weak_ptr<CentralManagerDelegate> delegate_;
    std::shared_ptr<void> alive_ = std::make_shared<char>();
};

class UnsupportedPeripheralManager final : public PeripheralManager {
public:
    UnsupportedPeripheralManager()
    {
        reportLater(alive_, [this] {
            state_ = ManagerState::unsupported;
            if (auto delegate = delegate_.lock())
                delegate->peripheralManagerDidUpdateState(*this);
        });
    }

    ManagerState state() const override { return state_; }
    bool isAdvertising() const override { return false; }
    void setDelegate(std::weak_ptr<PeripheralManagerDelegate> delegate) override { delegate_ = std::move(delegate); }
    std::shared_ptr<PeripheralManagerDelegate> delegate() const override { return delegate_.lock(); }
    void startAdvertising(const AdvertisementData&) override { }
    void stopAdvertising() override { }
    void addService(const MutableService&) override { }
    void removeAllServices() override { }

private:
    ManagerState state_ = ManagerState::unknown;
    std::weak_ptr<PeripheralManagerDelegate> delegate_;
    std::shared_ptr<void> alive_ = std::make_shared<char>();
};

// Linux drives no Bluetooth hardware: without an installed radio (the
// simulated phone's, or a test's) every manager reports `unsupported`.
class NoRadio final : public BluetoothRadio {
public:
    std::unique_ptr<CentralManager> makeCentralManager() override
    {
        return std::make_unique<UnsupportedCentralManager>();
    }
    std::unique_ptr<PeripheralManager> makePeripheralManager() override
    {
        return std::make_unique<UnsupportedPeripheralManager>();
    }
};

NoRadio noRadio;
std::atomic<BluetoothRadio*> installedRadio { nullptr };

} // namespace

BluetoothRadio& BluetoothRadio::current()
{
    if (auto* radio = installedRadio.load())
        return *radio;
    return noRadio;
}

BluetoothRadio* BluetoothRadio::install(BluetoothRadio* radio)
{
    return installedRadio.exchange(radio);
}

} // namespace platform
