#pragma once

#include "TOLVEN/parking/records/CostInfo.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolven {

// The body of the fee order: the employee and one entry per ordered month.
// Encoded only; every key is always there and nothing is ever null.
struct ParkingFeeRequest {
    struct CostData {
        std::string carNumber;
        // In won.
        std::int64_t cost = 0;
        // The month as a number, not the display text.
        std::int64_t parkingMonth = 0;
        std::int64_t parkingYear = 0;
        std::int64_t parkingCount = 0;
        std::string parkingLotCode;

        bool operator==(const CostData&) const = default;
    };

    std::string employeeNumber;
    std::vector<CostData> costDataList;

    bool operator==(const ParkingFeeRequest&) const = default;
};

void to_json(nlohmann::json& json, const ParkingFeeRequest::CostData& data);
void to_json(nlohmann::json& json, const ParkingFeeRequest& request);

// The year and the month of a month text such as "2024.5": the first two
// pieces between "."s (empty pieces dropped), each an optional sign and
// digits within 64 bits or else 0; (0, 0) for an absent text.
std::pair<std::int64_t, std::int64_t> parseYearMonth(const std::optional<std::string>& text);

// One order entry per index of `rows` into `costRows`, in the order given;
// an index outside `costRows` is skipped. Absent texts are ordered as "",
// absent numbers as 0, and a year or month the row lacks comes from its
// month text.
std::vector<ParkingFeeRequest::CostData> makeCostDataList(
    const std::vector<std::int64_t>& rows, const std::vector<CostInfo>& costRows);

} // namespace tolven
