#pragma once

#include "platform/bluetooth/AdvertisementData.h"

#include <gio/gio.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::bluez {

// What BlueZ holds of our advertisement object. The bus thread registers and
// unregisters it and answers BlueZ's reads from here. While BlueZ holds it,
// BlueZ follows its PropertiesChanged signals, so any thread may change it in
// place with one signal: an advertising tick on the main queue then needs no
// turn of the bus thread. Thread-safe; the changes and their signals keep one
// order.
class BluezLiveAdvertisement {
public:
    BluezLiveAdvertisement(GDBusConnection* connection, std::string path);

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
    bool changeLocked(const AdvertisementData& next, std::uint64_t generation);

    GDBusConnection* const connection_;
    const std::string path_;
    mutable std::mutex mutex_;
    std::optional<AdvertisementData> offered_;
    bool held_ = false;
    std::uint64_t settled_ = 0;
};

// Service identifiers as BlueZ reads them: a floating `as`.
GVariant* serviceUUIDStrings(const std::vector<BluetoothUUID>& uuids);

} // namespace platform::bluez
