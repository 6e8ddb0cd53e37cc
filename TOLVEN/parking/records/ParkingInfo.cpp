/*
 * Reads one car element leniently into a ParkingInfo.
 */
#include "TOLVEN/parking/records/ParkingInfo.h"

#include "TOLVEN/signin/records/JsonFields.h"

#include <nlohmann/json.hpp>

namespace tolven {

std::optional<ParkingInfo> ParkingInfo::fromJson(const nlohmann::json& element)
{
    using namespace jsonfields;
    if (!element.is_object())
        return std::nullopt;
    // Values follow the struct's field order: no, carNumber, carName, parkingLotCode,
    // paymentStatus.
    return ParkingInfo { lenientInteger(element, "no"), lenientText(element, "carNumber"),
        lenientText(element, "carName"), lenientText(element, "parkingLotCode"),
        lenientText(element, "paymentStatus") };
}

} // namespace tolven
