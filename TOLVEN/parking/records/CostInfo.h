#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace tolven {

// One monthly fee row of a car. Two fields cross their JSON keys:
// `parkingArea` comes from "parkingLotCode", and the number under
// "parkingMonth" fills `parkingMonthInt`, while `parkingMonth` is the month's
// display text made from the year and the month.
struct CostInfo {
    // In won.
    std::optional<std::int64_t> cost;
    // "2024.5": the year (0 when absent), ".", the month (0 when absent).
    std::optional<std::string> parkingMonth;
    // Days parked.
    std::optional<std::int64_t> parkingCount;
    std::optional<std::string> parkingArea;
    std::optional<std::string> carNumber;
    std::optional<std::int64_t> parkingYear;
    std::optional<std::int64_t> parkingMonthInt;

    // One element of the fee answer's "content" list; nothing when it is not
    // an object. Fields follow the rules of ParkingInfo::fromJson;
    // `parkingMonth` is always set.
    static std::optional<CostInfo> fromJson(const nlohmann::json& element);

    bool operator==(const CostInfo&) const = default;
};

} // namespace tolven
