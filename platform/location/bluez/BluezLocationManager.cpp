/*
 * Turns BlueZ discovery into beacon regions. A Link on the bus thread watches device property
 * changes, decodes iBeacons from the manufacturer data and posts each one, with its RSSI, to
 * heard() on the main queue. The manager records sightings keyed by UUID, major and minor. A
 * sighting moves a matching monitored region inside, and checkExit moves it outside after
 * kExitDelay without one. A generation-guarded timer sends the ranging reports. updateDiscovery
 * starts or cancels discovery as regions come and go, and later() drops any delayed task once the
 * alive_ token is gone.
 */
#include "platform/location/bluez/BluezLocationManager.h"

#include "platform/bluez/BluezSession.h"
#include "platform/foundation/DispatchQueue.h"

#include <cmath>
#include <utility>

namespace platform::bluez {

namespace {

// A region without a major or minor matches any value there; a region with only major 5 matches
// every minor under that UUID and major.
bool matches(const BeaconRegion& region, const BluetoothUUID& uuid, std::uint16_t major, std::uint16_t minor)
{
    return uuid == region.proximityUUID && (!region.major || *region.major == major)
        && (!region.minor || *region.minor == minor);
}

// The distance the signal suggests, from the beacon's power at one metre
// (path-loss exponent 2), in the platform's three steps.
BeaconProximity proximityFor(int rssi, std::int8_t measuredPower)
{
    // A zero RSSI or a non-negative measured power gives no usable estimate.
    if (rssi == 0 || measuredPower >= 0)
        return BeaconProximity::unknown;
    // Path loss with exponent 2: with power -59 and rssi -65 this is 10^(6/20), about 2 m, which
    // is near.
    double metres = std::pow(10.0, (measuredPower - rssi) / 20.0);
    if (metres < 0.5)
        return BeaconProximity::immediate;
    if (metres < 4.0)
        return BeaconProximity::near;
    return BeaconProximity::far;
}

} // namespace

// The bus-thread half: discovery without a filter while regions are watched,
// and every iBeacon in the devices' manufacturer data.
class BluezLocationManager::Link final : public AdapterObserver {
public:
    // Keeps a raw manager pointer beside a weak copy of the manager's alive_ token; posted work
    // checks the token before it touches the manager.
    Link(BluezLocationManager& manager, BluezSession& session)
        : manager_(&manager)
        , alive_(manager.alive_)
        , session_(session)
    {
    }

    void attach() { session_.adapter().addObserver(this); }
    // Runs on the bus thread from the manager's destructor; it also cancels any discovery this
    // link requested.
    void detach()
    {
        session_.adapter().removeObserver(this);
        session_.adapter().cancelDiscovery(this);
    }

    void discover(bool wanted)
    {
        if (wanted)
            // Every advertisement, so that the signal follows the beacon.
            session_.adapter().requestDiscovery(this, DiscoveryRequest { std::nullopt, true });
        else
            session_.adapter().cancelDiscovery(this);
    }

    void deviceChanged(const std::string& path, const std::set<std::string>& changed) override
    {
        // Only changes to the two properties that make up a sighting are of interest.
        if (!changed.contains("ManufacturerData") && !changed.contains("RSSI"))
            return;
        const auto* properties = session_.adapter().properties(path, kDeviceInterface);
        if (!properties)
            return;
        auto rssi = properties->find("RSSI");
        auto data = properties->find("ManufacturerData");
        // Both properties must exist with the expected D-Bus types: RSSI as int16, and
        // manufacturer data as a map from company id to variant.
        if (rssi == properties->end() || !rssi->second.is("n") || data == properties->end()
            || !data->second.is("a{qv}"))
            return;
        GVariantIter iter;
        g_variant_iter_init(&iter, data->second.get());
        guint16 company = 0;
        GVariant* value = nullptr;
        // One device can carry several company entries. Only byte arrays under
        // kAppleCompanyIdentifier that decode as iBeacons become sightings.
        while (g_variant_iter_next(&iter, "{qv}", &company, &value)) {
            Variant held(value);
            if (company != kAppleCompanyIdentifier || !held.is("ay"))
                continue;
            gsize size = 0;
            const auto* bytes = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(held.get(), &size, 1));
            auto beacon = decodeIBeacon(std::span<const std::uint8_t>(bytes, size));
            if (!beacon)
                continue;
            int signal = g_variant_get_int16(rssi->second.get());
            // The beacon and signal are copied into the task, and the manager is touched only on
            // the main queue and only while its token lives.
            DispatchQueue::main().async([alive = alive_, manager = manager_, beacon = *beacon, signal] {
                if (!alive.expired())
                    manager->heard(beacon, signal);
            });
        }
    }

private:
    BluezLocationManager* const manager_;
    const std::weak_ptr<void> alive_;
    BluezSession& session_;
};

BluezLocationManager::BluezLocationManager(std::shared_ptr<BluezSession> session)
    : session_(std::move(session))
    , link_(std::make_shared<Link>(*this, *session_))
{
    // The link is shared with the bus-thread task, so the same observer later handles discovery
    // changes and detach.
    session_->bus().invoke([link = link_] { link->attach(); });
}

BluezLocationManager::~BluezLocationManager()
{
    // Moving the link into the task keeps it alive until it is detached on the bus thread, even
    // after the manager is gone.
    session_->bus().invoke([link = std::move(link_)] { link->detach(); });
}

template<typename Task> void BluezLocationManager::later(Duration delay, Task task)
{
    DispatchQueue::main().asyncAfter(delay, [alive = std::weak_ptr<void>(alive_), task = std::move(task)] {
        if (!alive.expired())
            task();
    });
}

void BluezLocationManager::setDelegate(std::weak_ptr<LocationManagerDelegate> delegate)
{
    delegate_ = std::move(delegate);
    // Authorisation is reported on a later turn, like the platform does. The task re-reads
    // delegate_, so a delegate cleared in the meantime hears nothing.
    if (!delegate_.expired())
        later(Duration::zero(), [this] {
            if (auto delegate = delegate_.lock())
                delegate->locationManagerDidChangeAuthorization(*this, authorizationStatus());
        });
}

void BluezLocationManager::updateDiscovery()
{
    // Discovery runs while any region is monitored or ranged. Only a change in that need goes to
    // the bus thread.
    bool wanted = !monitored_.empty() || !ranged_.empty();
    if (wanted == discovering_)
        return;
    discovering_ = wanted;
    // Old sightings are dropped when discovery stops, so a region monitored later starts without
    // them.
    if (!wanted)
        sightings_.clear();
    session_->bus().invoke([link = link_, wanted] { link->discover(wanted); });
}

std::optional<MonotonicTime> BluezLocationManager::lastSightingIn(const BeaconRegion& region) const
{
    std::optional<MonotonicTime> last;
    for (const auto& [key, sighting] : sightings_)
        if (matches(region, std::get<0>(key), std::get<1>(key), std::get<2>(key)) && (!last || sighting.at > *last))
            last = sighting.at;
    return last;
}

RegionState BluezLocationManager::stateOf(const BeaconRegion& region) const
{
    auto last = lastSightingIn(region);
    // Inside only if a matching beacon was heard less than kExitDelay ago: one heard 10 s ago
    // gives inside, one heard 31 s ago gives outside.
    return last && clock().monotonicNow() - *last < kExitDelay ? RegionState::inside : RegionState::outside;
}

void BluezLocationManager::startMonitoring(const BeaconRegion& region)
{
    // The first state comes from existing sightings and raises no entry event. Replacing an entry
    // resets its exitCheckScheduled flag.
    monitored_.insert_or_assign(region.identifier, Monitored { region, stateOf(region) });
    updateDiscovery();
    later(Duration::zero(), [this, region] {
        // Reported only if the region is still monitored when the task runs.
        if (auto delegate = delegate_.lock(); delegate && monitored_.contains(region.identifier))
            delegate->locationManagerDidStartMonitoring(*this, region);
    });
}

void BluezLocationManager::stopMonitoring(const BeaconRegion& region)
{
    monitored_.erase(region.identifier);
    updateDiscovery();
}

void BluezLocationManager::requestState(const BeaconRegion& region)
{
    later(Duration::zero(), [this, region] {
        if (auto delegate = delegate_.lock())
            delegate->locationManagerDidDetermineState(*this, stateOf(region), region);
    });
}

void BluezLocationManager::heard(const IBeaconAdvertisement& beacon, int rssi)
{
    // Sightings that arrive after discovery stopped are ignored, so the cleared map stays empty.
    if (!discovering_)
        return;
    sightings_[{ beacon.proximityUUID, beacon.major, beacon.minor }]
        = Sighting { clock().monotonicNow(), rssi, beacon.measuredPower };
    // Only matching regions that are outside change state. A region already inside just gets a
    // fresher sighting, which checkExit will see.
    for (auto& [identifier, entry] : monitored_) {
        if (entry.state == RegionState::inside
            || !matches(entry.region, beacon.proximityUUID, beacon.major, beacon.minor))
            continue;
        changeState(entry, RegionState::inside);
        // At most one exit check waits per region; the flag is set here and cleared when the check
        // runs.
        if (!std::exchange(entry.exitCheckScheduled, true))
            later(kExitDelay, [this, name = identifier] { checkExit(name); });
    }
}

void BluezLocationManager::checkExit(const std::string& identifier)
{
    auto found = monitored_.find(identifier);
    if (found == monitored_.end())
        return;
    found->second.exitCheckScheduled = false;
    if (found->second.state != RegionState::inside)
        return;
    auto last = lastSightingIn(found->second.region);
    auto now = clock().monotonicNow();
    // If the region was heard recently, it checks again when the latest sighting turns kExitDelay
    // old. Entry at 0 s and a last sighting at 20 s make the check at 30 s wait 20 s more, until
    // 50 s.
    if (last && now - *last < kExitDelay) {
        found->second.exitCheckScheduled = true;
        later(*last + kExitDelay - now, [this, identifier] { checkExit(identifier); });
        return;
    }
    changeState(found->second, RegionState::outside);
}

// The state changes now and the delegate hears of it later. The task holds its own copy of the
// region, and entry or exit callbacks, when the region asks for them, come before the state
// report.
void BluezLocationManager::changeState(Monitored& entry, RegionState state)
{
    entry.state = state;
    later(Duration::zero(), [this, region = entry.region, state] {
        auto delegate = delegate_.lock();
        if (!delegate)
            return;
        if (state == RegionState::inside && region.notifyOnEntry)
            delegate->locationManagerDidEnterRegion(*this, region);
        if (state == RegionState::outside && region.notifyOnExit)
            delegate->locationManagerDidExitRegion(*this, region);
        delegate->locationManagerDidDetermineState(*this, state, region);
    });
}

void BluezLocationManager::startRangingBeacons(const BeaconRegion& region)
{
    bool running = !ranged_.empty();
    ranged_.insert_or_assign(region.identifier, region);
    updateDiscovery();
    if (running)
        return;
    // A single timer serves every ranged region and starts only with the first one. The generation
    // ties the timer to this run, so a tick from an earlier run stops.
    auto generation = ++rangingGeneration_;
    later(kRangingInterval, [this, generation] { rangingTick(generation); });
}

void BluezLocationManager::stopRangingBeacons(const BeaconRegion& region)
{
    ranged_.erase(region.identifier);
    // The generation is bumped only when the last region goes, which ends the timer chain.
    if (ranged_.empty())
        ++rangingGeneration_;
    updateDiscovery();
}

void BluezLocationManager::rangingTick(std::uint64_t generation)
{
    if (generation != rangingGeneration_)
        return;
    auto now = clock().monotonicNow();
    // The delegate may change what is ranged while it hears the reports.
    auto regions = ranged_;
    for (const auto& [identifier, region] : regions) {
        std::vector<Beacon> beacons;
        for (const auto& [key, sighting] : sightings_) {
            const auto& [uuid, major, minor] = key;
            // A beacon heard 1.5 s before a tick is reported; one heard 2.5 s before is not. Each
            // ranged region gets a report, even an empty one.
            if (now - sighting.at < kRangingWindow && matches(region, uuid, major, minor))
                beacons.push_back(
                    Beacon { uuid, major, minor, proximityFor(sighting.rssi, sighting.measuredPower), sighting.rssi });
        }
        if (auto delegate = delegate_.lock())
            delegate->locationManagerDidRangeBeacons(*this, beacons, region);
    }
    // Checked again, because the delegate may have stopped ranging during its callbacks.
    if (generation == rangingGeneration_)
        later(kRangingInterval, [this, generation] { rangingTick(generation); });
}

} // namespace platform::bluez
