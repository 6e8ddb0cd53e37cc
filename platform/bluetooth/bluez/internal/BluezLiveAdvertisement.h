#pragma once

#include "platform/bluetooth/AdvertisementData.h"
#include "platform/bluez/SdBusConnection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::bluez {

// What BlueZ holds of our advertisement object. The bus thread registers and
// unregisters it and answers BlueZ's reads from here. While BlueZ holds it,
// BlueZ follows its PropertiesChanged signals, so any thread may change it in
// place with one signal: an advertising tick on the main queue then needs no
// turn of the bus thread, and as the connection writes from the sending
// thread, it wakes no other thread either. Thread-safe under the connection's
// lock, so the changes and their signals keep one order with what the bus
// thread reads and answers.
class BluezLiveAdvertisement {
public:
    BluezLiveAdvertisement(SdBusConnection& connection, std::string path);

    SdBusConnection& connection() const { return connection_; }
    const std::string& path() const { return path_; }

    // What BlueZ reads: the advertisement it holds or is asked to take.
    std::optional<AdvertisementData> offered() const;
    bool held() const;

    // Puts `next` in place of the advertisement that BlueZ holds, with one
    // signal unless nothing changes, and counts request `generation` as done.
    // Only for an advertisement of the same shape, which BlueZ encodes in as
    // many bytes, so that no answer is needed to know it took; otherwise
    // changes nothing and returns false.
    bool change(const AdvertisementData& next, std::uint64_t generation);
    // The same, and only when request `previous` was the last one done, so
    // that nothing asked for earlier is still on its way through the bus thread.
    bool changeAfter(std::uint64_t previous, const AdvertisementData& next, std::uint64_t generation);

    // Bus thread: BlueZ is asked to take `advertisement` (nothing: it holds
    // none), then holds it, and every request up to `generation` is done.
    void offer(std::optional<AdvertisementData> advertisement);
    void hold();
    void settle(std::uint64_t generation);

private:
    bool changeLocked(const AdvertisementData& next, std::uint64_t generation) REQUIRES(connection_.mutex());

    SdBusConnection& connection_;
    const std::string path_;
    std::optional<AdvertisementData> offered_ GUARDED_BY(connection_.mutex());
    bool held_ GUARDED_BY(connection_.mutex()) = false;
    std::uint64_t settled_ GUARDED_BY(connection_.mutex()) = 0;
};

// The properties of `advertisement` that BlueZ reads, by name; a name without
// a value is left out.
std::vector<const char*> advertisementProperties(const std::optional<AdvertisementData>& advertisement);
// Appends property `name` of `advertisement` as a variant; a negative errno
// when sd-bus refuses it.
int appendAdvertisementProperty(
    sd_bus_message* message, std::string_view name, const std::optional<AdvertisementData>& advertisement);
// Appends the properties `names` of `advertisement` as a dictionary.
int appendAdvertisementProperties(sd_bus_message* message, const std::vector<const char*>& names,
    const std::optional<AdvertisementData>& advertisement);

} // namespace platform::bluez
