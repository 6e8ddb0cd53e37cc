/*
 * Answers a central's GATT requests from the target device's hosted services and GATT server. Each
 * request method only captures its arguments. answerLater runs them on the main queue after the
 * air's request delay, and only if this peripheral still exists and its central is still alive and
 * connected to the target. Service and characteristic objects are cached by UUID, so repeated
 * discoveries hand out the same shared objects.
 */
#include "platform/bluetooth/sim/SimRemotePeripheral.h"

#include "platform/bluetooth/sim/SimAir.h"
#include "platform/bluetooth/sim/SimCentralManager.h"
#include "platform/bluetooth/sim/SimDevice.h"
#include "platform/foundation/DispatchQueue.h"

#include <algorithm>

namespace platform {

namespace {

bool wanted(const std::optional<std::vector<BluetoothUUID>>& filter, const BluetoothUUID& uuid)
{
    // No filter matches everything; an empty filter matches nothing.
    return !filter || std::find(filter->begin(), filter->end(), uuid) != filter->end();
}

} // namespace

SimRemotePeripheral::SimRemotePeripheral(
    SimCentralManager& central, std::weak_ptr<void> centralAlive, SimDevice& target, std::shared_ptr<SimAir> air)
    : central_(central)
    , centralAlive_(std::move(centralAlive))
    , target_(target)
    , air_(std::move(air))
{
}

BluetoothUUID SimRemotePeripheral::identifier() const
{
    return target_.identifier();
}

template<typename Answer> void SimRemotePeripheral::answerLater(Answer answer)
{
    // Requests may come from any thread: only the posting happens here.
    std::weak_ptr<Peripheral> weakSelf = weak_from_this();
    // Only a weak pointer is captured, so a pending answer does not keep the peripheral alive.
    DispatchQueue::main().asyncAfter(air_->timing().requestDelay, [weakSelf, answer = std::move(answer)]() mutable {
        // weakSelf was taken from this object, so the cast restores its own type.
        auto self = std::static_pointer_cast<SimRemotePeripheral>(weakSelf.lock());
        // The link is checked at answer time: a request made just before
        // cancelPeripheralConnection is dropped.
        if (self && self->linkIsUp())
            answer(*self);
    });
}

bool SimRemotePeripheral::linkIsUp() const
{
    // centralAlive_ is checked first because central_ is a plain reference that must not be
    // touched once the central is gone.
    return !centralAlive_.expired() && central_.isConnectedTo(target_);
}

std::shared_ptr<Service> SimRemotePeripheral::serviceObject(const BluetoothUUID& uuid, bool primary)
{
    // operator[] inserts an empty slot that is filled once, so the primary flag from the first
    // discovery is kept.
    auto& slot = serviceObjects_[uuid];
    if (!slot)
        slot = std::make_shared<Service>(uuid, primary);
    return slot;
}

std::shared_ptr<Characteristic> SimRemotePeripheral::characteristicObject(
    const BluetoothUUID& service, const BluetoothUUID& uuid, std::uint32_t properties)
{
    // Keyed by service and characteristic, so one characteristic UUID in two services gets two
    // objects.
    auto& slot = characteristicObjects_[{ service, uuid }];
    if (!slot)
        slot = std::make_shared<Characteristic>(uuid, properties);
    return slot;
}

void SimRemotePeripheral::discoverServices(std::optional<std::vector<BluetoothUUID>> serviceUUIDs)
{
    answerLater([filter = std::move(serviceUUIDs)](SimRemotePeripheral& self) {
        std::vector<std::shared_ptr<Service>> found;
        for (const auto& service : self.target_.gattServices())
            if (wanted(filter, service.uuid))
                found.push_back(self.serviceObject(service.uuid, service.primary));
        // services_ is replaced wholesale and becomes set even when nothing matched.
        self.services_ = std::move(found);
        if (auto delegate = self.delegate_.lock())
            delegate->peripheralDidDiscoverServices(self, std::nullopt);
    });
}

void SimRemotePeripheral::discoverCharacteristics(
    std::optional<std::vector<BluetoothUUID>> characteristicUUIDs, std::shared_ptr<Service> service)
{
    // A null service is ignored without any delegate call.
    if (!service)
        return;
    answerLater([filter = std::move(characteristicUUIDs), service](SimRemotePeripheral& self) {
        auto definition = std::find_if(self.target_.gattServices().begin(), self.target_.gattServices().end(),
            [&](const SimGattService& candidate) { return candidate.uuid == service->uuid(); });
        std::vector<std::shared_ptr<Characteristic>> found;
        // If the target no longer hosts the service, it gets an empty list and the delegate is
        // still told.
        if (definition != self.target_.gattServices().end())
            for (const auto& characteristic : definition->characteristics)
                if (wanted(filter, characteristic.uuid))
                    found.push_back(
                        self.characteristicObject(service->uuid(), characteristic.uuid, characteristic.properties));
        service->setCharacteristics(std::move(found));
        if (auto delegate = self.delegate_.lock())
            delegate->peripheralDidDiscoverCharacteristics(self, service, std::nullopt);
    });
}

void SimRemotePeripheral::readRSSI()
{
    answerLater([](SimRemotePeripheral& self) {
        // Measured from the central's device to the target; no signal reports kRSSIUnavailable
        // with an error.
        auto signal = self.air_->signalStrength(self.central_.device(), self.target_);
        auto delegate = self.delegate_.lock();
        if (!delegate)
            return;
        if (signal)
            delegate->peripheralDidReadRSSI(self, *signal, std::nullopt);
        else
            delegate->peripheralDidReadRSSI(self, CentralManager::kRSSIUnavailable,
                BluetoothError { 6, "The connection has timed out unexpectedly." });
    });
}

void SimRemotePeripheral::writeValue(
    std::vector<std::uint8_t> value, std::shared_ptr<Characteristic> characteristic, WriteType type)
{
    if (!characteristic)
        return;
    answerLater([value = std::move(value), characteristic, type](SimRemotePeripheral& self) {
        std::optional<BluetoothError> error;
        // The server receives writes of both types; only a write with response is reported back to
        // the delegate.
        if (auto* server = self.target_.gattServer())
            error = server->didReceiveWrite(self.central_.device(), characteristic->uuid(), value);
        else
            error = BluetoothError { 10, "The attribute could not be found." };
        if (auto delegate = self.delegate_.lock(); delegate && type == WriteType::withResponse)
            delegate->peripheralDidWriteValue(self, characteristic, error);
    });
}

} // namespace platform
