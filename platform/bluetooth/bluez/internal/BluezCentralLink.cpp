/*
 * Serves a central manager from the bus thread. It watches the adapter and its devices, keeps the
 * pending connections, connected devices and queued service discoveries, and turns BlueZ objects
 * into shared Service and Characteristic objects. run moves each request onto the bus thread,
 * keeping the link alive. Results return to the main queue through toManager or toPeripheral,
 * which drop a result whose manager or peripheral is gone. attach must precede requests, and
 * detach cancels discovery and every pending connection.
 */
#include "platform/bluetooth/bluez/internal/BluezCentralLink.h"

#include "platform/bluetooth/CentralManager.h"
#include "platform/bluetooth/bluez/internal/BluezCentralManager.h"
#include "platform/bluetooth/bluez/internal/BluezManagerState.h"
#include "platform/bluetooth/bluez/internal/BluezRemotePeripheral.h"
#include "platform/foundation/DispatchQueue.h"

#include <algorithm>

namespace platform::bluez {

namespace {

// Nothing when the property is missing or is not of GVariant type s.
std::optional<std::string> stringProperty(const Properties& properties, const char* name)
{
    auto found = properties.find(name);
    if (found == properties.end() || !found->second.is("s"))
        return std::nullopt;
    return std::string(g_variant_get_string(found->second.get(), nullptr));
}

// BlueZ gives the RSSI as an int16 (type n); it is widened to int.
std::optional<int> rssiOf(const Properties& properties)
{
    auto found = properties.find("RSSI");
    if (found == properties.end() || !found->second.is("n"))
        return std::nullopt;
    return g_variant_get_int16(found->second.get());
}

// A null property table, a missing property or a non-boolean value all read as false.
bool booleanProperty(const Properties* properties, const char* name)
{
    if (!properties)
        return false;
    auto found = properties->find(name);
    return found != properties->end() && found->second.is("b") && g_variant_get_boolean(found->second.get());
}

// The 128-bit identifiers among a device's UUIDs; shorter ones the Parts never ask for.
std::vector<BluetoothUUID> uuidsOf(const Properties& properties)
{
    std::vector<BluetoothUUID> uuids;
    auto found = properties.find("UUIDs");
    if (found == properties.end() || !found->second.is("as"))
        return uuids;
    GVariantIter iter;
    g_variant_iter_init(&iter, found->second.get());
    const gchar* text = nullptr;
    // Entries that fromString rejects are skipped, so only 8-4-4-4-12 text is kept.
    while (g_variant_iter_next(&iter, "&s", &text))
        if (auto uuid = BluetoothUUID::fromString(text))
            uuids.push_back(*uuid);
    return uuids;
}

// With no filter every UUID is wanted; an empty filter vector matches none.
bool wanted(const std::optional<std::vector<BluetoothUUID>>& filter, const BluetoothUUID& uuid)
{
    return !filter || std::find(filter->begin(), filter->end(), uuid) != filter->end();
}

// Maps BlueZ flag names to characteristic property bits and ignores unknown flags. For example,
// read and notify give the read bit OR the notify bit.
std::uint32_t propertiesFromFlags(const Properties& properties)
{
    std::uint32_t bits = 0;
    auto found = properties.find("Flags");
    if (found == properties.end() || !found->second.is("as"))
        return bits;
    GVariantIter iter;
    g_variant_iter_init(&iter, found->second.get());
    const gchar* flag = nullptr;
    while (g_variant_iter_next(&iter, "&s", &flag)) {
        std::string name = flag;
        if (name == "read")
            bits |= characteristicPropertyRead;
        else if (name == "write-without-response")
            bits |= characteristicPropertyWriteWithoutResponse;
        else if (name == "write")
            bits |= characteristicPropertyWrite;
        else if (name == "notify")
            bits |= characteristicPropertyNotify;
    }
    return bits;
}

const BluetoothError kDisconnected { 7, "The specified device has disconnected from us." };

} // namespace

// Maps known BlueZ and bus error names to fixed codes and messages. A refusal such as NotPermitted
// gives code 3 with the name appended. Any other error gives code 0, with the name alone or as
// name: message.
BluetoothError bluetoothErrorFor(const BusError& error)
{
    if (error.name == kNoReplyError)
        return { 6, "The connection has timed out unexpectedly." };
    if (error.name == "org.bluez.Error.NotConnected")
        return kDisconnected;
    if (error.name == "org.bluez.Error.NotPermitted" || error.name == "org.bluez.Error.NotAuthorized"
        || error.name == kAccessDeniedError)
        return { 3, "Writing is not permitted. (" + error.name + ")" };
    if (error.name == "org.bluez.Error.InvalidValueLength" || error.name == "org.bluez.Error.InvalidLength")
        return { 13, "The value's length is invalid. (" + error.name + ")" };
    return { 0, error.message.empty() ? error.name : error.name + ": " + error.message };
}

BluezCentralLink::BluezCentralLink(
    BluezCentralManager& manager, std::weak_ptr<void> managerAlive, BluezSession& session)
    : manager_(&manager)
    , managerAlive_(std::move(managerAlive))
    , session_(session)
{
}

// shared_from_this keeps the link alive until the request has run on the bus thread. The link must
// therefore be owned by a shared_ptr.
void BluezCentralLink::run(std::function<void(BluezCentralLink&)> request)
{
    session_.bus().invoke([self = shared_from_this(), request = std::move(request)] { request(*self); });
}

// manager_ is a raw pointer. The task uses it only if managerAlive_ has not expired when checked
// on the main queue, where managers are destroyed.
template<typename Task> void BluezCentralLink::toManager(Task task)
{
    DispatchQueue::main().async([alive = managerAlive_, manager = manager_, task = std::move(task)] {
        if (!alive.expired())
            task(*manager);
    });
}

template<typename Task> void BluezCentralLink::toPeripheral(const std::weak_ptr<Peripheral>& peripheral, Task task)
{
    // Locked on the main queue only: the last reference must never go on the bus thread.
    DispatchQueue::main().async([peripheral, task = std::move(task)] {
        // This assumes every peripheral passed here is a BluezRemotePeripheral. The task is
        // skipped if the peripheral is gone or its link is down.
        auto strong = std::static_pointer_cast<BluezRemotePeripheral>(peripheral.lock());
        if (strong && strong->linkIsUp())
            task(*strong);
    });
}

void BluezCentralLink::attach()
{
    auto& adapter = session_.adapter();
    adapter.addObserver(this);
    // The observer hears only later changes, so an already known state is reported at once.
    if (adapter.state() != AdapterState::unknown)
        adapterStateChanged(adapter.state());
}

void BluezCentralLink::detach()
{
    auto& adapter = session_.adapter();
    adapter.removeObserver(this);
    adapter.cancelDiscovery(this);
    // Each pending Connect is cancelled and the map's reference released, so its reply sees a
    // cancellation and reports nothing.
    for (auto& [device, cancellable] : connecting_) {
        g_cancellable_cancel(cancellable);
        g_object_unref(cancellable);
    }
    connecting_.clear();
}

void BluezCentralLink::adapterStateChanged(AdapterState state)
{
    // The state is translated on the bus thread and adopted by the manager on the main queue.
    toManager([state = managerStateFor(state)](BluezCentralManager& manager) { manager.adoptState(state); });
}

void BluezCentralLink::scan(DiscoveryRequest request)
{
    // Set before the replay below, because deviceChanged reports nothing unless scanning_ is true.
    scanning_ = true;
    session_.adapter().requestDiscovery(this, std::move(request));
    // Devices BlueZ already knows with a signal count as heard now, as they
    // would be on a fresh scan.
    for (const auto& device : session_.adapter().objectsWith(kDeviceInterface, session_.adapter().path()))
        deviceChanged(device, { "RSSI" });
}

void BluezCentralLink::stopScan()
{
    scanning_ = false;
    session_.adapter().cancelDiscovery(this);
}

// A disconnection is handled first, then service resolution, then a discovery report.
void BluezCentralLink::deviceChanged(const std::string& path, const std::set<std::string>& changed)
{
    const auto* properties = session_.adapter().properties(path, kDeviceInterface);
    if (!properties)
        return;
    if (changed.contains("Connected") && !booleanProperty(properties, "Connected")) {
        connected_.erase(path);
        waitingForServices_.erase(path);
        // While a Connect is pending the drop is not reported as a lost link; the Connect's own
        // reply reports the outcome.
        if (!connecting_.contains(path))
            toManager([path](BluezCentralManager& manager) { manager.linkDropped(path); });
    }
    // Answers the discoverServices requests that were queued while BlueZ resolved the services.
    if (changed.contains("ServicesResolved") && booleanProperty(properties, "ServicesResolved"))
        answerServices(path);
    // Discovery is reported only while scanning, only when RSSI changed, and only for a device
    // that has an RSSI.
    if (!scanning_ || !changed.contains("RSSI"))
        return;
    auto rssi = rssiOf(*properties);
    if (!rssi)
        return;
    // The advertisement comes from the device's Name and its 128-bit UUIDs.
    AdvertisementData advertisement { stringProperty(*properties, "Name"), uuidsOf(*properties) };
    toManager([path, advertisement = std::move(advertisement), rssi = *rssi](
                  BluezCentralManager& manager) { manager.heard(path, advertisement, rssi); });
}

void BluezCentralLink::deviceRemoved(const std::string& path)
{
    toManager([path](BluezCentralManager& manager) { manager.linkDropped(path); });
}

void BluezCentralLink::connect(const std::string& device, std::uint64_t attempt)
{
    // A second connect for a device with an attempt pending is ignored, together with its attempt
    // number.
    if (connecting_.contains(device))
        return;
    auto* cancellable = g_cancellable_new();
    // The map holds its own reference, and the reference from g_cancellable_new goes to the reply.
    // Each is released on its own.
    connecting_[device] = G_CANCELLABLE(g_object_ref(cancellable));
    // Connection attempts do not time out: cancelling them is how one gives up.
    session_.bus().call(
        kBluezService, device, kDeviceInterface, "Connect", nullptr, Duration::max(),
        [self = shared_from_this(), device, attempt, cancellable](Variant, std::optional<BusError> error) {
            // The entry is erased only if it still holds this attempt's cancellable, so an entry
            // made by a later connect is left alone.
            auto found = self->connecting_.find(device);
            if (found != self->connecting_.end() && found->second == cancellable) {
                g_object_unref(found->second);
                self->connecting_.erase(found);
            }
            g_object_unref(cancellable);
            // A cancelled attempt was given up by disconnect or detach, so nothing is reported.
            if (error && BluezBus::isCancelled(*error))
                return;
            if (error) {
                self->session_.adapter().noteRefusal(*error);
                self->toManager([device, attempt, failure = bluetoothErrorFor(*error)](BluezCentralManager& manager) {
                    manager.failedToConnect(device, attempt, failure);
                });
            } else {
                // The reply may come before BlueZ's Connected property says so.
                self->connected_.insert(device);
                self->toManager(
                    [device, attempt](BluezCentralManager& manager) { manager.connected(device, attempt); });
            }
        },
        cancellable);
}

// Cancels any pending Connect and forgets queued service requests before asking BlueZ to
// disconnect. No reply handler is given.
void BluezCentralLink::disconnect(const std::string& device)
{
    auto found = connecting_.find(device);
    if (found != connecting_.end()) {
        g_cancellable_cancel(found->second);
        g_object_unref(found->second);
        connecting_.erase(found);
    }
    waitingForServices_.erase(device);
    connected_.erase(device);
    session_.bus().call(kBluezService, device, kDeviceInterface, "Disconnect", nullptr, kRequestTimeout, {});
}

// The same Service object is kept for a path so callers see a stable object, and it is replaced
// only when the UUID at that path differs. servicePaths_ maps the object back to its path.
std::shared_ptr<Service> BluezCentralLink::serviceObject(
    const std::string& path, const BluetoothUUID& uuid, bool primary)
{
    auto& slot = services_[path];
    if (!slot || slot->uuid() != uuid) {
        slot = std::make_shared<Service>(uuid, primary);
        servicePaths_[slot.get()] = path;
    }
    return slot;
}

void BluezCentralLink::discoverServices(
    const std::string& device, std::optional<std::vector<BluetoothUUID>> filter, std::weak_ptr<Peripheral> peripheral)
{
    // A request on a device that is not connected is dropped, as the platform does.
    if (!connected_.contains(device))
        return;
    const auto* properties = session_.adapter().properties(device, kDeviceInterface);
    // Queued until ServicesResolved is true: answered right here if it already is, otherwise by
    // deviceChanged.
    waitingForServices_[device].emplace_back(std::move(filter), std::move(peripheral));
    // BlueZ resolves a device's services by itself once it is connected.
    if (booleanProperty(properties, "ServicesResolved"))
        answerServices(device);
}

void BluezCentralLink::answerServices(const std::string& device)
{
    // extract removes the device's queue, so each request is answered only once. A device with no
    // queue gives an empty node and nothing happens.
    auto waiting = waitingForServices_.extract(device);
    if (waiting.empty())
        return;
    auto& adapter = session_.adapter();
    std::vector<std::pair<std::string, std::shared_ptr<Service>>> all;
    // Only services below the device with a parseable UUID are offered, and every queued request
    // shares these objects.
    for (const auto& path : adapter.objectsWith(kGattServiceInterface, device)) {
        const auto* properties = adapter.properties(path, kGattServiceInterface);
        auto uuidText = properties ? stringProperty(*properties, "UUID") : std::nullopt;
        auto uuid = uuidText ? BluetoothUUID::fromString(*uuidText) : std::nullopt;
        if (uuid)
            all.emplace_back(path, serviceObject(path, *uuid, booleanProperty(properties, "Primary")));
    }
    // Each queued request gets its own list filtered by its own filter.
    for (auto& [filter, peripheral] : waiting.mapped()) {
        std::vector<std::shared_ptr<Service>> found;
        for (const auto& [path, service] : all)
            if (wanted(filter, service->uuid()))
                found.push_back(service);
        toPeripheral(peripheral, [found = std::move(found)](BluezRemotePeripheral& self) {
            self.setServices(found);
            if (auto delegate = self.delegate())
                delegate->peripheralDidDiscoverServices(self, std::nullopt);
        });
    }
}

void BluezCentralLink::discoverCharacteristics(const std::string&, std::optional<std::vector<BluetoothUUID>> filter,
    std::shared_ptr<Service> service, std::weak_ptr<Peripheral> peripheral)
{
    // A service object that serviceObject never made has no path, and the request is dropped.
    auto servicePath = servicePaths_.find(service.get());
    if (servicePath == servicePaths_.end())
        return;
    auto& adapter = session_.adapter();
    std::vector<std::shared_ptr<Characteristic>> found;
    for (const auto& path : adapter.objectsWith(kGattCharacteristicInterface, servicePath->second)) {
        const auto* properties = adapter.properties(path, kGattCharacteristicInterface);
        auto uuidText = properties ? stringProperty(*properties, "UUID") : std::nullopt;
        auto uuid = uuidText ? BluetoothUUID::fromString(*uuidText) : std::nullopt;
        if (!uuid || !wanted(filter, *uuid))
            continue;
        auto& slot = characteristics_[path];
        auto bits = propertiesFromFlags(*properties);
        // The cached characteristic is reused unless its UUID or property bits differ at that
        // path.
        if (!slot || slot->uuid() != *uuid || slot->properties() != bits) {
            slot = std::make_shared<Characteristic>(*uuid, bits);
            characteristicPaths_[slot.get()] = path;
        }
        found.push_back(slot);
    }
    toPeripheral(peripheral, [service, found = std::move(found)](BluezRemotePeripheral& self) {
        service->setCharacteristics(found);
        if (auto delegate = self.delegate())
            delegate->peripheralDidDiscoverCharacteristics(self, service, std::nullopt);
    });
}

void BluezCentralLink::write(std::vector<std::uint8_t> value, std::shared_ptr<Characteristic> characteristic,
    WriteType type, std::weak_ptr<Peripheral> peripheral)
{
    auto path = characteristicPaths_.find(characteristic.get());
    // A characteristic that discoverCharacteristics never made has no path, and the write is
    // dropped.
    if (path == characteristicPaths_.end())
        return;
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(
        &options, "{sv}", "type", g_variant_new_string(type == WriteType::withResponse ? "request" : "command"));
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, value.data(), value.size(), 1);
    BluezBus::ReplyHandler done;
    // A write without response gets no reply handler, so its delegate is never told.
    if (type == WriteType::withResponse)
        done = [self = shared_from_this(), characteristic, peripheral](Variant, std::optional<BusError> error) {
            std::optional<BluetoothError> failure;
            if (error)
                failure = bluetoothErrorFor(*error);
            self->toPeripheral(peripheral, [characteristic, failure](BluezRemotePeripheral& self) {
                if (auto delegate = self.delegate())
                    delegate->peripheralDidWriteValue(self, characteristic, failure);
            });
        };
    session_.bus().call(kBluezService, path->second, kGattCharacteristicInterface, "WriteValue",
        g_variant_new("(@aya{sv})", bytes, &options), kRequestTimeout, std::move(done));
}

void BluezCentralLink::readRSSI(const std::string& device, std::weak_ptr<Peripheral> peripheral)
{
    // BlueZ has no call that reads a connected device's signal: its last
    // reading comes from discovery.
    const auto* properties = session_.adapter().properties(device, kDeviceInterface);
    // The answer is the last RSSI cached from discovery, or none if no reading exists.
    auto rssi = properties ? rssiOf(*properties) : std::nullopt;
    toPeripheral(peripheral, [rssi](BluezRemotePeripheral& self) {
        auto delegate = self.delegate();
        if (!delegate)
            return;
        // Without a reading, the delegate gets kRSSIUnavailable (127) and a code 0 error.
        if (rssi)
            delegate->peripheralDidReadRSSI(self, *rssi, std::nullopt);
        else
            delegate->peripheralDidReadRSSI(
                self, CentralManager::kRSSIUnavailable, BluetoothError { 0, "No signal reading from BlueZ." });
    });
}

} // namespace platform::bluez
