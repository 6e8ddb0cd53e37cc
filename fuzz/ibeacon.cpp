// iBeacon manufacturer data as BlueZ hands it over from any advertiser in
// range: decoding never crashes, and what it accepts encodes back to the
// same bytes.
#include "platform/location/IBeaconAdvertisement.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto beacon = platform::decodeIBeacon({ data, size });
    if (!beacon)
        return 0;
    std::vector<std::uint8_t> encoded { 0x02, 0x15 };
    encoded.insert(encoded.end(), beacon->proximityUUID.data().begin(), beacon->proximityUUID.data().end());
    encoded.insert(encoded.end(),
        { std::uint8_t(beacon->major >> 8), std::uint8_t(beacon->major), std::uint8_t(beacon->minor >> 8),
            std::uint8_t(beacon->minor), std::uint8_t(beacon->measuredPower) });
    if (encoded != std::vector<std::uint8_t>(data, data + size))
        std::abort();
    return 0;
}
