/*
 * Turns one fee element into a CostInfo, reading each field leniently.
 */
#include "TOLVEN/parking/records/CostInfo.h"

#include "TOLVEN/signin/records/JsonFields.h"

#include <nlohmann/json.hpp>

namespace tolven {

std::optional<CostInfo> CostInfo::fromJson(const nlohmann::json& element)
{
    using namespace jsonfields;
    if (!element.is_object())
        return std::nullopt;
    CostInfo info;
    info.parkingYear = lenientInteger(element, "parkingYear");
    info.parkingMonthInt = lenientInteger(element, "parkingMonth");
    // Unpadded and built even when parts are missing: year 2024 and month 5 give "2024.5", no year
    // and no month give "0.0".
    info.parkingMonth
        = std::to_string(info.parkingYear.value_or(0)) + "." + std::to_string(info.parkingMonthInt.value_or(0));
    info.cost = lenientInteger(element, "cost");
    info.parkingCount = lenientInteger(element, "parkingCount");
    info.parkingArea = lenientText(element, "parkingLotCode");
    info.carNumber = lenientText(element, "carNumber");
    return info;
}

} // namespace tolven
