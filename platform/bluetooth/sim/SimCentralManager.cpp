/*
 * Plays the central role over a simulated air. It attaches to a SimDevice, adopts that device's
 * radio state and drops its links when the radio is not powered on. It scans by repeatedly hearing
 * every device on the air, and tracks one link per peer with a state and an attempt number. It
 * tells the peer's GATT server when a link opens or closes. Delegate callbacks and timed steps are
 * posted through lifetime_ and run later, so a scan generation or an attempt number captured at
 * post time lets stale work see that it no longer applies and return.
 */
#include "platform/bluetooth/sim/SimCentralManager.h"

#include "platform/bluetooth/sim/SimAir.h"
#include "platform/bluetooth/sim/SimDevice.h"
#include "platform/bluetooth/sim/SimRemotePeripheral.h"

#include <algorithm>

namespace platform {

SimCentralManager::SimCentralManager(SimDevice& device, std::shared_ptr<SimAir> air)
    : device_(device)
    , air_(std::move(air))
{
    // attach lets the device call back when its radio changes; the initial state is then adopted
    // through the same posted path.
    device_.attach(this);
    radioStateChanged();
}

SimCentralManager::~SimCentralManager()
{
    // Closes the GATT server's side of each connected link, so no peer keeps counting this device
    // as connected. Links still connecting are skipped.
    for (auto& [peer, link] : links_)
        if (link.state == LinkState::connected && peer->gattServer())
            peer->gattServer()->linkClosed(device_);
    device_.detach(this);
}

void SimCentralManager::radioStateChanged()
{
    // Adopting later rather than now lets the state change finish before callbacks run, and keeps
    // the delegate off the caller's stack.
    lifetime_.post(Duration::zero(), [this] { adoptRadioState(); });
}

void SimCentralManager::adoptRadioState()
{
    auto state = device_.bluetoothState();
    // A repeated report is ignored, so the delegate hears only real changes.
    if (state == state_)
        return;
    state_ = state;
    if (state != ManagerState::poweredOn) {
        scanning_ = false;
        // The peers are copied first because dropLink erases from links_, which would break
        // iterating it directly. The const_cast is needed because the map's keys are const.
        std::vector<SimDevice*> peers;
        for (auto& [peer, link] : links_)
            peers.push_back(const_cast<SimDevice*>(peer));
        // Only connected links are dropped, each reported with error code 7.
        for (auto* peer : peers)
            dropLink(*peer, BluetoothError { 7, "The specified device has disconnected from us." });
    }
    if (auto delegate = delegate_.lock())
        delegate->centralManagerDidUpdateState(*this);
}

void SimCentralManager::scanForPeripherals(std::optional<std::vector<BluetoothUUID>> serviceUUIDs, ScanOptions options)
{
    if (state_ != ManagerState::poweredOn)
        return;
    scanning_ = true;
    // A new scan replaces the filter and options and forgets who was heard, so each advertiser can
    // be reported once more.
    scanFilter_ = std::move(serviceUUIDs);
    scanOptions_ = options;
    heardThisScan_.clear();
    ++scanStarts_;
    // The new generation stops the tick chain and pending discoveries of any earlier scan.
    auto generation = ++scanGeneration_;
    lifetime_.post(Duration::zero(), [this, generation] { scanTick(generation); });
}

void SimCentralManager::stopScan()
{
    scanning_ = false;
    // Bumping the generation also voids discovery callbacks that are already posted.
    ++scanGeneration_;
}

void SimCentralManager::scanTick(std::uint64_t generation)
{
    // A tick from a stopped or superseded scan ends its chain here.
    if (!scanning_ || generation != scanGeneration_)
        return;
    for (auto& other : air_->devices())
        hear(*other);
    // Without duplicates a scan hears each advertiser once, so nothing repeats.
    if (scanOptions_.allowDuplicates)
        lifetime_.post(air_->timing().advertisingInterval, [this, generation] { scanTick(generation); });
}

void SimCentralManager::hear(SimDevice& advertiser)
{
    // Ignores its own device and devices that are not advertising.
    if (!scanning_ || &advertiser == &device_ || !advertiser.advertisement())
        return;
    auto signal = air_->signalStrength(device_, advertiser);
    // No signal means the advertiser is out of range.
    if (!signal)
        return;
    const auto& advertisement = *advertiser.advertisement();
    if (scanFilter_) {
        // A match needs at least one wanted identifier among the advertised ones. An empty filter
        // list matches nothing, while no filter matches everything.
        bool matches = std::any_of(scanFilter_->begin(), scanFilter_->end(), [&](const BluetoothUUID& wanted) {
            return std::find(advertisement.serviceUUIDs.begin(), advertisement.serviceUUIDs.end(), wanted)
                != advertisement.serviceUUIDs.end();
        });
        if (!matches)
            return;
    }
    // Without duplicates, insert fails on the second hearing of an advertiser in this scan, and
    // that hearing is dropped.
    if (!scanOptions_.allowDuplicates && !heardThisScan_.insert(&advertiser).second)
        return;
    auto generation = scanGeneration_;
    // The advertisement is copied, so the report shows what was heard even if the advertiser
    // changes it before delivery. The generation check drops the report if the scan stopped or
    // restarted meanwhile.
    lifetime_.post(Duration::zero(), [this, generation, &advertiser, advertisement, rssi = *signal] {
        if (!scanning_ || generation != scanGeneration_)
            return;
        auto peripheral = peripheralFor(advertiser);
        if (auto delegate = delegate_.lock())
            delegate->centralManagerDidDiscover(*this, peripheral, advertisement, rssi);
    });
}

std::shared_ptr<SimRemotePeripheral> SimCentralManager::peripheralFor(SimDevice& peer)
{
    // One peripheral object per peer, created on first use, so discoveries and callbacks always
    // hand out the same object for a peer.
    auto& slot = peripherals_[&peer];
    if (!slot)
        slot = std::make_shared<SimRemotePeripheral>(*this, lifetime_.token(), peer, air_);
    return slot;
}

SimRemotePeripheral* SimCentralManager::ownPeripheral(const std::shared_ptr<Peripheral>& peripheral) const
{
    // Peripherals from another manager or of another type yield null, so the calls below ignore
    // them.
    auto* remote = dynamic_cast<SimRemotePeripheral*>(peripheral.get());
    return remote && remote->central() == this ? remote : nullptr;
}

bool SimCentralManager::isConnectedTo(const SimDevice& peer) const
{
    auto found = links_.find(&peer);
    return found != links_.end() && found->second.state == LinkState::connected;
}

bool SimCentralManager::isConnectingTo(const SimDevice& peer) const
{
    auto found = links_.find(&peer);
    return found != links_.end() && found->second.state == LinkState::connecting;
}

void SimCentralManager::connect(const std::shared_ptr<Peripheral>& peripheral)
{
    auto* remote = ownPeripheral(peripheral);
    // Ignored while not powered on, or when a link to the peer is already connecting or connected.
    if (!remote || state_ != ManagerState::poweredOn || links_.contains(&remote->target()))
        return;
    auto& peer = remote->target();
    // Each attempt gets a fresh number. After connect, cancel and connect again, the completion
    // posted for attempt 1 finds attempt 2 in links_ and does nothing.
    auto attempt = ++attempts_;
    links_[&peer] = Link { LinkState::connecting, attempt };
    lifetime_.post(air_->timing().connectionDelay, [this, &peer, attempt] { completeConnection(peer, attempt); });
}

void SimCentralManager::completeConnection(SimDevice& peer, std::uint64_t attempt)
{
    auto found = links_.find(&peer);
    // Stale completions are dropped: the link is gone, belongs to a newer attempt, or is already
    // connected.
    if (found == links_.end() || found->second.attempt != attempt || found->second.state != LinkState::connecting)
        return;
    auto peripheral = peripheralFor(peer);
    bool reachable
        = peer.bluetoothState() == ManagerState::poweredOn && peer.gattServer() && air_->signalStrength(device_, peer);
    // The scripted failure is consumed only when the peer is reachable, because of short-circuit
    // evaluation. Either failure removes the link, so connect may be called again.
    if (!reachable || peer.takeConnectionFailure()) {
        links_.erase(found);
        if (auto delegate = delegate_.lock())
            delegate->centralManagerDidFailToConnect(
                *this, peripheral, BluetoothError { 14, "Peer removed pairing information" });
        return;
    }
    found->second.state = LinkState::connected;
    peer.gattServer()->linkOpened(device_);
    if (auto delegate = delegate_.lock())
        delegate->centralManagerDidConnect(*this, peripheral);
}

void SimCentralManager::cancelPeripheralConnection(const std::shared_ptr<Peripheral>& peripheral)
{
    // Counted before any checks, so even a cancel that is then ignored counts.
    ++cancels_;
    auto* remote = ownPeripheral(peripheral);
    if (!remote)
        return;
    auto found = links_.find(&remote->target());
    if (found == links_.end())
        return;
    auto& peer = remote->target();
    // A link still connecting is removed too; the pending completion then finds no link and does
    // nothing.
    bool wasConnected = found->second.state == LinkState::connected;
    links_.erase(found);
    if (wasConnected && peer.gattServer())
        peer.gattServer()->linkClosed(device_);
    // The disconnect is reported without an error, even when the cancelled link had not yet
    // connected.
    lifetime_.post(Duration::zero(), [this, &peer] {
        if (auto delegate = delegate_.lock())
            delegate->centralManagerDidDisconnect(*this, peripheralFor(peer), std::nullopt);
    });
}

void SimCentralManager::dropLink(SimDevice& peer, const BluetoothError& error)
{
    auto found = links_.find(&peer);
    // Only connected links are dropped; one still connecting is left to its completion.
    if (found == links_.end() || found->second.state != LinkState::connected)
        return;
    links_.erase(found);
    if (peer.gattServer())
        peer.gattServer()->linkClosed(device_);
    // The error is captured by copy because the caller's value may be gone by the time the task
    // runs.
    lifetime_.post(Duration::zero(), [this, &peer, error] {
        if (auto delegate = delegate_.lock())
            delegate->centralManagerDidDisconnect(*this, peripheralFor(peer), error);
    });
}

} // namespace platform
