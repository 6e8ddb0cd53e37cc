// The car and fee answers of the parking screen, read as the screen reads
// them: every element goes through its record's builder, and the rows are
// turned into an order and into the texts of their cells.
#include "TOLVEN/parking/ParkingAnswers.h"
#include "TOLVEN/parking/TrimmedText.h"
#include "TOLVEN/parking/WonFormat.h"
#include "TOLVEN/parking/records/ParkingFeeRequest.h"
#include "TOLVEN/parking/records/ParkingInfo.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto answer = tolven::parkingAnswers::readContentAnswer(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<tolven::CostInfo> rows;
    std::vector<std::int64_t> indices;
    for (const auto& element : answer.content) {
        if (auto car = tolven::ParkingInfo::fromJson(element))
            (void)tolven::trimmedText(car->carNumber.value_or(""));
        if (auto row = tolven::CostInfo::fromJson(element)) {
            (void)tolven::wonString(row->cost);
            (void)tolven::trimmedText(row->parkingArea.value_or(""));
            indices.push_back(static_cast<std::int64_t>(rows.size()));
            rows.push_back(std::move(*row));
        }
    }
    indices.push_back(-1);
    (void)nlohmann::json(tolven::ParkingFeeRequest { "20190123", tolven::makeCostDataList(indices, rows) }).dump();
    return 0;
}
