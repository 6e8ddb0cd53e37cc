/*
 * Main-queue side of the BlueZ central role. It keeps the power state, the scan filter and a
 * record per device link, and posts each bus operation to its BluezCentralLink with `run`. The
 * link reports back through adoptState, heard, connected, failedToConnect and linkDropped, which
 * check those records before telling the delegate. Each connection attempt carries a fresh number,
 * so answers for a cancelled or replaced attempt are dropped. Peripheral objects are cached per
 * device path, so repeated events about one device hand out the same object.
 */
#include "platform/bluetooth/bluez/internal/BluezCentralManager.h"

#include "platform/bluetooth/bluez/internal/BluezRemotePeripheral.h"

#include <algorithm>

namespace platform::bluez {

BluezCentralManager::BluezCentralManager(std::shared_ptr<BluezSession> session)
    : session_(std::move(session))
    , link_(std::make_shared<BluezCentralLink>(*this, alive_, *session_))
{
    // Attaching is posted like every other link request, so it runs on the bus thread.
    link_->run([](BluezCentralLink& link) { link.attach(); });
}

BluezCentralManager::~BluezCentralManager()
{
    // Every device still in links_, connecting or connected, gets a disconnect before the link
    // detaches; the delegate is not told.
    for (const auto& [device, link] : links_)
        link_->run([path = device](BluezCentralLink& link) { link.disconnect(path); });
    link_->run([](BluezCentralLink& link) { link.detach(); });
}

void BluezCentralManager::adoptState(ManagerState state)
{
    // Repeated states are ignored, so the delegate hears each change once.
    if (state == state_)
        return;
    state_ = state;
    // Leaving poweredOn ends the scan and every link before the new state is reported: poweredOn
    // to poweredOff with one connecting and one connected device gives one didFailToConnect, one
    // didDisconnect, then didUpdateState.
    if (state != ManagerState::poweredOn) {
        scanning_ = false;
        dropAllLinks({ 7, "The specified device has disconnected from us." });
    }
    if (auto delegate = delegate_.lock())
        delegate->centralManagerDidUpdateState(*this);
}

void BluezCentralManager::scanForPeripherals(
    std::optional<std::vector<BluetoothUUID>> serviceUUIDs, ScanOptions options)
{
    // Requests while not poweredOn are dropped without a delegate call, and isScanning stays
    // false.
    if (state_ != ManagerState::poweredOn)
        return;
    scanning_ = true;
    scanFilter_ = serviceUUIDs;
    scanOptions_ = options;
    // A new scan forgets which devices were reported, so duplicates are only suppressed within one
    // scan.
    heardThisScan_.clear();
    // std::nullopt sends no service filter, while an empty list is passed on as an empty filter.
    DiscoveryRequest request { std::nullopt, options.allowDuplicates };
    if (serviceUUIDs) {
        request.serviceUUIDs.emplace();
        for (const auto& uuid : *serviceUUIDs)
            request.serviceUUIDs->push_back(uuid.uuidString());
    }
    link_->run([request = std::move(request)](BluezCentralLink& link) { link.scan(request); });
}

void BluezCentralManager::stopScan()
{
    if (!scanning_)
        return;
    scanning_ = false;
    link_->run([](BluezCentralLink& link) { link.stopScan(); });
}

void BluezCentralManager::heard(const std::string& device, const AdvertisementData& advertisement, int rssi)
{
    // Reports arriving after stopScan or after power loss are dropped here.
    if (!scanning_)
        return;
    // BlueZ filters its discovery, but devices it knew before pass by too.
    if (scanFilter_) {
        // A device passes if it advertises at least one wanted UUID: with filter {A, B}, an
        // advertisement listing only B matches. An empty filter matches nothing.
        bool matches = std::any_of(scanFilter_->begin(), scanFilter_->end(), [&](const BluetoothUUID& wanted) {
            return std::find(advertisement.serviceUUIDs.begin(), advertisement.serviceUUIDs.end(), wanted)
                != advertisement.serviceUUIDs.end();
        });
        if (!matches)
            return;
    }
    // insert returns false for a device already reported, so without allowDuplicates each device
    // is reported once per scan.
    if (!scanOptions_.allowDuplicates && !heardThisScan_.insert(device).second)
        return;
    auto peripheral = peripheralFor(device);
    if (auto delegate = delegate_.lock())
        delegate->centralManagerDidDiscover(*this, peripheral, advertisement, rssi);
}

std::shared_ptr<BluezRemotePeripheral> BluezCentralManager::peripheralFor(const std::string& device)
{
    // operator[] makes an empty slot on first use; the object is built once and the same one is
    // returned after that.
    auto& slot = peripherals_[device];
    if (!slot)
        slot = std::make_shared<BluezRemotePeripheral>(*this, alive_, device, session_, link_);
    return slot;
}

BluezRemotePeripheral* BluezCentralManager::ownPeripheral(const std::shared_ptr<Peripheral>& peripheral) const
{
    // Peripherals of another implementation or another manager give null, so connect and cancel
    // ignore them.
    auto* remote = dynamic_cast<BluezRemotePeripheral*>(peripheral.get());
    return remote && remote->central() == this ? remote : nullptr;
}

bool BluezCentralManager::isConnectedTo(const std::string& device) const
{
    auto found = links_.find(device);
    return found != links_.end() && found->second.state == LinkState::connected;
}

void BluezCentralManager::connect(const std::shared_ptr<Peripheral>& peripheral)
{
    auto* remote = ownPeripheral(peripheral);
    // A device already connecting or connected is not connected again.
    if (!remote || state_ != ManagerState::poweredOn || links_.contains(remote->device()))
        return;
    // The first attempt is 1. After a cancel and reconnect the device holds attempt 2, so a late
    // answer for attempt 1 fails the check in connected().
    auto attempt = ++attempts_;
    links_[remote->device()] = Link { LinkState::connecting, attempt };
    link_->run([device = remote->device(), attempt](BluezCentralLink& link) { link.connect(device, attempt); });
}

void BluezCentralManager::connected(const std::string& device, std::uint64_t attempt)
{
    auto found = links_.find(device);
    // Only an answer for the current attempt while still connecting is accepted.
    if (found == links_.end() || found->second.attempt != attempt || found->second.state != LinkState::connecting)
        return;
    found->second.state = LinkState::connected;
    if (auto delegate = delegate_.lock())
        delegate->centralManagerDidConnect(*this, peripheralFor(device));
}

void BluezCentralManager::failedToConnect(const std::string& device, std::uint64_t attempt, const BluetoothError& error)
{
    auto found = links_.find(device);
    if (found == links_.end() || found->second.attempt != attempt || found->second.state != LinkState::connecting)
        return;
    // Dropping the record lets connect() be called again for this device.
    links_.erase(found);
    if (auto delegate = delegate_.lock())
        delegate->centralManagerDidFailToConnect(*this, peripheralFor(device), error);
}

void BluezCentralManager::cancelPeripheralConnection(const std::shared_ptr<Peripheral>& peripheral)
{
    auto* remote = ownPeripheral(peripheral);
    // erase returns 0 when there is no record, so cancelling an idle or already dropped device
    // does nothing.
    if (!remote || !links_.erase(remote->device()))
        return;
    auto device = remote->device();
    link_->run([path = device](BluezCentralLink& link) { link.disconnect(path); });
    // The platform reports a cancelled link later, whatever BlueZ answers.
    DispatchQueue::main().async([alive = std::weak_ptr<void>(alive_), this, device] {
        if (alive.expired())
            return;
        if (auto delegate = delegate_.lock())
            delegate->centralManagerDidDisconnect(*this, peripheralFor(device), std::nullopt);
    });
}

void BluezCentralManager::linkDropped(const std::string& device)
{
    auto found = links_.find(device);
    // Only established links are reported; a drop while still connecting, or after a cancel, is
    // ignored here.
    if (found == links_.end() || found->second.state != LinkState::connected)
        return;
    links_.erase(found);
    if (auto delegate = delegate_.lock())
        delegate->centralManagerDidDisconnect(
            *this, peripheralFor(device), BluetoothError { 7, "The specified device has disconnected from us." });
}

void BluezCentralManager::dropAllLinks(const BluetoothError& error)
{
    // Swapping the map out first means delegate calls made inside the loop find no links and
    // cannot change the map being iterated.
    auto links = std::exchange(links_, {});
    for (const auto& [device, link] : links) {
        // Pending attempts are also stopped on the bus thread and reported as failed connections;
        // established links are only reported as disconnected.
        if (link.state == LinkState::connecting) {
            link_->run([path = device](BluezCentralLink& link) { link.disconnect(path); });
            if (auto delegate = delegate_.lock())
                delegate->centralManagerDidFailToConnect(*this, peripheralFor(device), error);
        } else if (auto delegate = delegate_.lock())
            delegate->centralManagerDidDisconnect(*this, peripheralFor(device), error);
    }
}

} // namespace platform::bluez
