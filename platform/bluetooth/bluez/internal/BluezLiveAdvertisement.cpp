/*
 * Builds the LEAdvertisement1 property dictionaries that go out over sd-bus, and keeps the state
 * BlueZ reads from: the offered advertisement, whether BlueZ holds it, and the last request
 * generation counted as done. Every access takes the connection's recursive mutex. The bus thread
 * calls offer, hold and settle as registration moves on. Any thread may call change or
 * changeAfter, which succeed only while an advertisement of the same shape is held. They then
 * replace it and emit a single PropertiesChanged signal that names only the properties that
 * differ.
 */
#include "platform/bluetooth/bluez/internal/BluezLiveAdvertisement.h"

#include "platform/bluez/BluezAdapter.h"

#include <algorithm>

namespace platform::bluez {

namespace {

// Two advertisements match in shape when both lack a local name or have names of equal length, and
// their UUID lists have the same count with equal byte lengths pair by pair. The values may
// differ: names "abc" and "xyz" match, while "abc" and no name do not; ranges::equal also fails
// when the lists differ in length.
bool sameShape(const AdvertisementData& current, const AdvertisementData& next)
{
    auto nameSize = [](const AdvertisementData& advertisement) {
        return advertisement.localName ? std::optional(advertisement.localName->size()) : std::nullopt;
    };
    auto uuidSize = [](const BluetoothUUID& uuid) { return uuid.data().size(); };
    return nameSize(current) == nameSize(next)
        && std::ranges::equal(current.serviceUUIDs, next.serviceUUIDs, {}, uuidSize, uuidSize);
}

} // namespace

// Type and ServiceUUIDs are listed every time; LocalName only when an advertisement is offered and
// it carries a name.
std::vector<const char*> advertisementProperties(const std::optional<AdvertisementData>& advertisement)
{
    std::vector<const char*> names { "Type", "ServiceUUIDs" };
    if (advertisement && advertisement->localName)
        names.push_back("LocalName");
    return names;
}

int appendAdvertisementProperty(
    sd_bus_message* message, std::string_view name, const std::optional<AdvertisementData>& advertisement)
{
    // Type is always answered as "peripheral".
    if (name == "Type")
        return sd_bus_message_append(message, "v", "s", "peripheral");
    // A missing advertisement or name is sent as an empty string.
    if (name == "LocalName")
        return sd_bus_message_append(
            message, "v", "s", advertisement && advertisement->localName ? advertisement->localName->c_str() : "");
    // Any name other than Type and LocalName is written as ServiceUUIDs, as a variant holding an
    // array of strings; no advertisement gives an empty array. Each step runs only while result is
    // non-negative, so the first failing errno is returned and nothing after it is appended.
    int result = sd_bus_message_open_container(message, 'v', "as");
    if (result >= 0)
        result = sd_bus_message_open_container(message, 'a', "s");
    for (const auto& uuid : advertisement ? advertisement->serviceUUIDs : std::vector<BluetoothUUID> {})
        if (result >= 0)
            result = sd_bus_message_append_basic(message, 's', uuid.uuidString().c_str());
    if (result >= 0)
        result = sd_bus_message_close_container(message);
    if (result >= 0)
        result = sd_bus_message_close_container(message);
    return result;
}

// Each name becomes one {sv} entry of an a{sv} array, in the order of `names`; the first negative
// result stops all later appends and is returned.
int appendAdvertisementProperties(sd_bus_message* message, const std::vector<const char*>& names,
    const std::optional<AdvertisementData>& advertisement)
{
    int result = sd_bus_message_open_container(message, 'a', "{sv}");
    for (const char* name : names) {
        if (result >= 0)
            result = sd_bus_message_open_container(message, 'e', "sv");
        if (result >= 0)
            result = sd_bus_message_append_basic(message, 's', name);
        if (result >= 0)
            result = appendAdvertisementProperty(message, name, advertisement);
        if (result >= 0)
            result = sd_bus_message_close_container(message);
    }
    if (result >= 0)
        result = sd_bus_message_close_container(message);
    return result;
}

BluezLiveAdvertisement::BluezLiveAdvertisement(SdBusConnection& connection, std::string path)
    : connection_(connection)
    , path_(std::move(path))
{
}

std::optional<AdvertisementData> BluezLiveAdvertisement::offered() const
{
    RecursiveMutexLock lock(connection_.mutex());
    return offered_;
}

bool BluezLiveAdvertisement::held() const
{
    RecursiveMutexLock lock(connection_.mutex());
    return held_;
}

bool BluezLiveAdvertisement::change(const AdvertisementData& next, std::uint64_t generation)
{
    RecursiveMutexLock lock(connection_.mutex());
    return changeLocked(next, generation);
}

bool BluezLiveAdvertisement::changeAfter(
    std::uint64_t previous, const AdvertisementData& next, std::uint64_t generation)
{
    RecursiveMutexLock lock(connection_.mutex());
    // changeLocked runs only when `previous` is the generation last settled; otherwise nothing
    // changes and false is returned.
    return settled_ == previous && changeLocked(next, generation);
}

bool BluezLiveAdvertisement::changeLocked(const AdvertisementData& next, std::uint64_t generation)
{
    if (!held_ || !offered_ || !sameShape(*offered_, next))
        return false;
    // The generation is settled before the equality test, so an unchanged advertisement still
    // counts its request as done and sends no signal.
    settled_ = generation;
    if (next == *offered_)
        return true;
    // BlueZ puts the advertisement on the air again after each property it
    // reads, in the signal's order: the identifiers go first, as a reader
    // knows the card by them.
    std::vector<const char*> changed;
    if (next.serviceUUIDs != offered_->serviceUUIDs)
        changed.push_back("ServiceUUIDs");
    // Same shape means both have a name or neither has one, so a missing name never needs to be
    // sent here.
    if (next.localName && next.localName != offered_->localName)
        changed.push_back("LocalName");
    offered_ = next;
    // The signal carries the interface name, a dictionary with only the changed properties read
    // from the new offered_, and an empty invalidated list. It is emitted under the lock, so it
    // keeps its order with what the bus thread answers.
    connection_.emitSignal(path_, "org.freedesktop.DBus.Properties", "PropertiesChanged",
        [&](sd_bus_message* message) REQUIRES(connection_.mutex()) {
            int result = sd_bus_message_append_basic(message, 's', kAdvertisementInterface);
            if (result >= 0)
                result = appendAdvertisementProperties(message, changed, offered_);
            if (result >= 0)
                result = sd_bus_message_append(message, "as", 0);
            return result;
        });
    return true;
}

void BluezLiveAdvertisement::offer(std::optional<AdvertisementData> advertisement)
{
    RecursiveMutexLock lock(connection_.mutex());
    offered_ = std::move(advertisement);
    // A fresh offer is not yet held, so change fails until hold is called.
    held_ = false;
}

void BluezLiveAdvertisement::hold()
{
    RecursiveMutexLock lock(connection_.mutex());
    // Holding is recorded only when something is offered, so an empty offer leaves nothing to
    // change in place.
    held_ = offered_.has_value();
}

void BluezLiveAdvertisement::settle(std::uint64_t generation)
{
    RecursiveMutexLock lock(connection_.mutex());
    settled_ = generation;
}

} // namespace platform::bluez
