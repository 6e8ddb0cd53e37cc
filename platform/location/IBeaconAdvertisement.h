#pragma once

#include "platform/bluetooth/BluetoothUUID.h"

#include <cstdint>
#include <optional>
#include <span>

namespace platform {

// The company identifier under which iBeacons put their manufacturer data.
inline constexpr std::uint16_t kAppleCompanyIdentifier = 0x004C;

// What an iBeacon advertises.
struct IBeaconAdvertisement {
    BluetoothUUID proximityUUID;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    // The signal at one metre, in dBm.
    std::int8_t measuredPower = 0;

    bool operator==(const IBeaconAdvertisement&) const = default;
};

// Decodes the manufacturer data of company kAppleCompanyIdentifier, without
// the company identifier (as BlueZ hands it over): type 0x02, length 0x15,
// the proximity UUID, major and minor (big-endian) and the measured power.
// Nothing for any other data.
std::optional<IBeaconAdvertisement> decodeIBeacon(std::span<const std::uint8_t> data);

} // namespace platform
