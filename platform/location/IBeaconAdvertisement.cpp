/*
 * Checks the fixed 23-byte iBeacon layout, then reads each field at a fixed offset: the UUID from
 * bytes 2 to 17, major from 18 and 19, minor from 20 and 21, and the power from byte 22.
 */
#include "platform/location/IBeaconAdvertisement.h"

namespace platform {

std::optional<IBeaconAdvertisement> decodeIBeacon(std::span<const std::uint8_t> data)
{
    constexpr std::size_t kLength = 2 + 0x15;
    if (data.size() != kLength || data[0] != 0x02 || data[1] != 0x15)
        return std::nullopt;
    IBeaconAdvertisement beacon;
    beacon.proximityUUID = *BluetoothUUID::fromData(data.subspan(2, 16));
    beacon.major = static_cast<std::uint16_t>(data[18] << 8 | data[19]);
    beacon.minor = static_cast<std::uint16_t>(data[20] << 8 | data[21]);
    // The byte is read as signed, so 0xC5 gives -59 dBm.
    beacon.measuredPower = static_cast<std::int8_t>(data[22]);
    return beacon;
}

} // namespace platform
