#include "platform/bluetooth/bluez/internal/BluezLiveAdvertisement.h"

#include "platform/bluetooth/bluez/internal/BluezAdapter.h"

#include <algorithm>

namespace platform::bluez {

namespace {

bool sameShape(const AdvertisementData& current, const AdvertisementData& next)
{
    auto nameSize = [](const AdvertisementData& advertisement) {
        return advertisement.localName ? std::optional(advertisement.localName->size()) : std::nullopt;
    };
    auto uuidSize = [](const BluetoothUUID& uuid) { return uuid.data().size(); };
    return nameSize(current) == nameSize(next) && std::ranges::equal(current.serviceUUIDs, next.serviceUUIDs, {}, uuidSize, uuidSize);
}

} // namespace

GVariant* serviceUUIDStrings(const std::vector<BluetoothUUID>& uuids)
{
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
    for (const auto& uuid : uuids)
        g_variant_builder_add(&list, "s", uuid.uuidString().c_str());
    return g_variant_builder_end(&list);
}

BluezLiveAdvertisement::BluezLiveAdvertisement(GDBusConnection* connection, std::string path)
    : connection_(connection)
    , path_(std::move(path))
{
}

std::optional<AdvertisementData> BluezLiveAdvertisement::offered() const
{
    std::lock_guard lock(mutex_);
    return offered_;
}

bool BluezLiveAdvertisement::held() const
{
    std::lock_guard lock(mutex_);
    return held_;
}

bool BluezLiveAdvertisement::change(const AdvertisementData& next, std::uint64_t generation)
{
    std::lock_guard lock(mutex_);
    return changeLocked(next, generation);
}

bool BluezLiveAdvertisement::changeAfter(std::uint64_t previous, const AdvertisementData& next, std::uint64_t generation)
{
    std::lock_guard lock(mutex_);
    return settled_ == previous && changeLocked(next, generation);
}

bool BluezLiveAdvertisement::changeLocked(const AdvertisementData& next, std::uint64_t generation)
{
    if (!held_ || !offered_ || !sameShape(*offered_, next))
        return false;
    settled_ = generation;
    if (next == *offered_)
        return true;
    // BlueZ puts the advertisement on the air again after each property it
    // reads, in the signal's order: the identifiers go first, as a reader
    // knows the card by them.
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    if (next.serviceUUIDs != offered_->serviceUUIDs)
        g_variant_builder_add(&changed, "{sv}", "ServiceUUIDs", serviceUUIDStrings(next.serviceUUIDs));
    if (next.localName && next.localName != offered_->localName)
        g_variant_builder_add(&changed, "{sv}", "LocalName", g_variant_new_string(next.localName->c_str()));
    offered_ = next;
    g_dbus_connection_emit_signal(connection_, nullptr, path_.c_str(), "org.freedesktop.DBus.Properties", "PropertiesChanged",
        g_variant_new("(s@a{sv}@as)", kAdvertisementInterface, g_variant_builder_end(&changed), g_variant_new_strv(nullptr, 0)), nullptr);
    return true;
}

void BluezLiveAdvertisement::offer(std::optional<AdvertisementData> advertisement)
{
    std::lock_guard lock(mutex_);
    offered_ = std::move(advertisement);
    held_ = false;
}

void BluezLiveAdvertisement::hold()
{
    std::lock_guard lock(mutex_);
    held_ = offered_.has_value();
}

void BluezLiveAdvertisement::settle(std::uint64_t generation)
{
    std::lock_guard lock(mutex_);
    settled_ = generation;
}

} // namespace platform::bluez
