/*
 * Represents a remote BlueZ device by its object path, with a stable UUID derived from that path.
 * Each request is packed into a closure and run through the shared BluezCentralLink, carrying a
 * weak reference to this peripheral so its answer can be dropped if the peripheral is gone.
 * linkIsUp asks the central manager whether the device is still connected, and gives false once
 * that manager no longer exists.
 */
#include "platform/bluetooth/bluez/internal/BluezRemotePeripheral.h"

#include "platform/bluetooth/bluez/internal/BluezCentralManager.h"

namespace platform::bluez {

BluezRemotePeripheral::BluezRemotePeripheral(BluezCentralManager& central, std::weak_ptr<void> centralAlive,
    std::string device, std::shared_ptr<BluezSession> session, std::shared_ptr<BluezCentralLink> link)
    : central_(central)
    , centralAlive_(std::move(centralAlive))
    , device_(std::move(device))
    , identifier_(identifierFor(device_))
    , session_(std::move(session))
    , link_(std::move(link))
{
}

BluetoothUUID BluezRemotePeripheral::identifierFor(const std::string& device)
{
    // The SHA-256 hex digest of the path is read two characters at a time into the UUID bytes, so
    // the same path always yields the same identifier.
    gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, device.c_str(), -1);
    BluetoothUUID::Bytes bytes {};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(std::stoi(std::string(digest + 2 * i, 2), nullptr, 16));
    g_free(digest);
    // Shaped as a name-based UUID.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x50);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return BluetoothUUID(bytes);
}

bool BluezRemotePeripheral::linkIsUp() const
{
    // The central's liveness is checked first, so central_ is never used after its owner is gone.
    return !centralAlive_.expired() && central_.isConnectedTo(device_);
}

void BluezRemotePeripheral::discoverServices(std::optional<std::vector<BluetoothUUID>> serviceUUIDs)
{
    link_->run(
        [device = device_, filter = std::move(serviceUUIDs), self = weak_from_this()](
            BluezCentralLink& link) mutable { link.discoverServices(device, std::move(filter), std::move(self)); });
}

void BluezRemotePeripheral::discoverCharacteristics(
    std::optional<std::vector<BluetoothUUID>> characteristicUUIDs, std::shared_ptr<Service> service)
{
    // A null service gives no request and no answer.
    if (!service)
        return;
    link_->run([device = device_, filter = std::move(characteristicUUIDs), service = std::move(service),
                   self = weak_from_this()](BluezCentralLink& link) mutable {
        link.discoverCharacteristics(device, std::move(filter), std::move(service), std::move(self));
    });
}

void BluezRemotePeripheral::readRSSI()
{
    link_->run([device = device_, self = weak_from_this()](
                   BluezCentralLink& link) mutable { link.readRSSI(device, std::move(self)); });
}

void BluezRemotePeripheral::writeValue(
    std::vector<std::uint8_t> value, std::shared_ptr<Characteristic> characteristic, WriteType type)
{
    // A null characteristic is ignored, so nothing is queued and no answer comes back.
    if (!characteristic)
        return;
    link_->run([value = std::move(value), characteristic = std::move(characteristic), type, self = weak_from_this()](
                   BluezCentralLink& link) mutable {
        link.write(std::move(value), std::move(characteristic), type, std::move(self));
    });
}

} // namespace platform::bluez
