/*
 * Builds the fee order's body: makeCostDataList picks the chosen rows out of the fee rows and
 * fills gaps from the month text, and the to_json overloads, found by nlohmann::json through
 * argument lookup, encode it.
 */
#include "TOLVEN/parking/records/ParkingFeeRequest.h"

#include "TOLVEN/signin/records/JsonFields.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace tolven {

void to_json(nlohmann::json& json, const ParkingFeeRequest::CostData& data)
{
    json = nlohmann::json { { "carNumber", data.carNumber }, { "cost", data.cost },
        { "parkingMonth", data.parkingMonth }, { "parkingYear", data.parkingYear },
        { "parkingCount", data.parkingCount }, { "parkingLotCode", data.parkingLotCode } };
}

void to_json(nlohmann::json& json, const ParkingFeeRequest& request)
{
    // The list encodes through the CostData overload above, one object per entry.
    json = nlohmann::json { { "employeeNumber", request.employeeNumber }, { "costDataList", request.costDataList } };
}

std::pair<std::int64_t, std::int64_t> parseYearMonth(const std::optional<std::string>& text)
{
    if (!text)
        return { 0, 0 };
    std::vector<std::string_view> pieces;
    std::string_view rest = *text;
    // Stops after two pieces, so "2024.5.9" gives (2024, 5); a leading dot leaves no year piece,
    // so ".5" gives (5, 0).
    while (pieces.size() < 2 && !rest.empty()) {
        auto dot = rest.find('.');
        auto piece = rest.substr(0, dot);
        if (!piece.empty())
            pieces.push_back(piece);
        rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    }
    auto number = [&](std::size_t index) -> std::int64_t {
        return index < pieces.size() ? jsonfields::decimalInteger(pieces[index]).value_or(0) : 0;
    };
    return { number(0), number(1) };
}

std::vector<ParkingFeeRequest::CostData> makeCostDataList(
    const std::vector<std::int64_t>& rows, const std::vector<CostInfo>& costRows)
{
    std::vector<ParkingFeeRequest::CostData> list;
    for (auto index : rows) {
        // Compared as unsigned only after the negative test, since the size is unsigned; a
        // repeated index yields a repeated entry.
        if (index < 0 || static_cast<std::uint64_t>(index) >= costRows.size())
            continue;
        const auto& row = costRows[static_cast<std::size_t>(index)];
        auto [year, month] = parseYearMonth(row.parkingMonth);
        // Values follow CostData's field order: number, cost, month, year, days, lot code.
        list.push_back({ row.carNumber.value_or(""), row.cost.value_or(0), row.parkingMonthInt.value_or(month),
            row.parkingYear.value_or(year), row.parkingCount.value_or(0), row.parkingArea.value_or("") });
    }
    return list;
}

} // namespace tolven
