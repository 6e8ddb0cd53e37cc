/*
 * Pins how CostInfo and ParkingInfo read JSON, how parseYearMonth splits a year-month text, and
 * how makeCostDataList and ParkingFeeRequest build the fee order body. CostInfo takes a field only
 * when its JSON value has the field's type, with whole-valued floats counting as integers. Its
 * month text is built from year and month, each defaulting to 0. Input that is not an object
 * yields no record.
 */
#include "TOLVEN/parking/records/ParkingFeeRequest.h"
#include "TOLVEN/parking/records/ParkingInfo.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tolven {
namespace {

using nlohmann::json;

TEST(ParkingRecordsTest, FieldsAreTakenOnlyFromValuesOfTheirType)
{
    struct Case {
        const char* element;
        std::optional<CostInfo> cost;
    };
    // Fields run cost, month text, count, lot code, car number, year, month. In the third case "5"
    // and "50000" are strings and 5.5 is not whole, so they are dropped and the text becomes
    // "2024.0". In the fifth, 9223372036854775808 is past the int64 maximum, so the month is
    // dropped, and " p3 " is kept untrimmed.
    const Case cases[] = {
        { R"({"parkingYear": 2024, "parkingMonth": 5, "cost": 50000, "parkingCount": 20, "parkingLotCode": "P3", "carNumber": "12가3456"})",
            CostInfo { 50000, "2024.5", 20, "P3", "12가3456", 2024, 5 } },
        // 5.0 is a whole number; "5", 5.5 and null are not numbers of days.
        { R"({"parkingYear": 2024.0, "parkingMonth": 12, "parkingCount": 5.0})",
            CostInfo { {}, "2024.12", 5, {}, {}, 2024, 12 } },
        { R"({"parkingYear": 2024, "parkingMonth": "5", "parkingCount": 5.5, "cost": "50000"})",
            CostInfo { {}, "2024.0", {}, {}, {}, 2024, {} } },
        { R"({"parkingMonth": 5, "cost": null, "parkingCount": true, "parkingLotCode": 3, "carNumber": [" 12가3456 "]})",
            CostInfo { {}, "0.5", {}, {}, {}, {}, 5 } },
        { R"({"parkingYear": -1, "parkingMonth": 9223372036854775808, "parkingLotCode": " p3 "})",
            CostInfo { {}, "-1.0", {}, " p3 ", {}, -1, {} } },
        { "{}", CostInfo { {}, "0.0", {}, {}, {}, {}, {} } },
        { R"("12가3456")", std::nullopt },
        { "7", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        EXPECT_EQ(CostInfo::fromJson(json::parse(c.element)), c.cost);
    }

    // Unknown keys such as "other" are ignored. The fields run no, car number, car name, lot code,
    // payment status.
    EXPECT_EQ(ParkingInfo::fromJson(
                  json::parse(R"({"no": 1, "carNumber": "12가3456", "carName": "아반떼", "parkingLotCode": "P3",
        "paymentStatus": "N", "other": 1})")),
        (ParkingInfo { 1, "12가3456", "아반떼", "P3", "N" }));
    // A car without a number is still a car.
    EXPECT_EQ(ParkingInfo::fromJson(json::parse(R"({"no": "1", "carNumber": null})")), ParkingInfo {});
    // An array is no object, so there is no record at all, unlike the mistyped object above, which
    // still gives a default record.
    EXPECT_EQ(ParkingInfo::fromJson(json::parse("[]")), std::nullopt);
}

// The text is split on '.', with empty pieces dropped, and the first two pieces are read as whole
// decimal integers with an optional sign. A piece that fails, through a leading space, overflow or
// a bare sign, counts as 0.
TEST(ParkingRecordsTest, ParseYearMonth)
{
    struct Case {
        std::optional<std::string> text;
        std::pair<std::int64_t, std::int64_t> parsed;
    };
    // ".5" gives {5, 0} because the empty piece before the dot is dropped, so "5" becomes the
    // first piece; "-.5" leaves "-" first, which reads as 0.
    const Case cases[] = {
        { "2024.5", { 2024, 5 } },
        { "2024.05", { 2024, 5 } },
        { "2024", { 2024, 0 } },
        { "2024.", { 2024, 0 } },
        { ".5", { 5, 0 } },
        { "x.5", { 0, 5 } },
        { "2024.5.1", { 2024, 5 } },
        { "2024..5", { 2024, 5 } },
        { "+2024.-5", { 2024, -5 } },
        { " 2024.5", { 0, 5 } },
        { "99999999999999999999.5", { 0, 5 } },
        { "-.5", { 0, 5 } },
        { "", { 0, 0 } },
        { "...", { 0, 0 } },
        { std::nullopt, { 0, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(absent)"));
        EXPECT_EQ(parseYearMonth(c.text), c.parsed);
    }
}

// Rows are taken at the given indices, in that order, and missing fields become 0 or "". CostData
// fields run car number, cost, month, year, count, lot code.
TEST(ParkingRecordsTest, CostDataListFollowsTheIndicesAndFillsWhatRowsLack)
{
    std::vector<CostInfo> rows {
        *CostInfo::fromJson(
            json::parse(R"({"carNumber": "A", "cost": 100, "parkingYear": 2024, "parkingMonth": 3, "parkingCount": 2,
            "parkingLotCode": "P1"})")),
        *CostInfo::fromJson(
            json::parse(R"({"carNumber": "A", "cost": 200, "parkingYear": 2024, "parkingMonth": "4"})")),
        CostInfo {},
    };
    // A row built by hand may carry a month text without the numbers.
    rows.push_back(CostInfo { 50, "2023.11", {}, {}, {}, {}, {} });

    using Data = ParkingFeeRequest::CostData;
    // The output order follows the indices: {2, 0} gives the empty row first, then the first row.
    EXPECT_EQ(makeCostDataList({ 2, 0 }, rows),
        (std::vector<Data> { { "", 0, 0, 0, 0, "" }, { "A", 100, 3, 2024, 2, "P1" } }));
    // Indices outside the rows are skipped, the row count itself included.
    EXPECT_EQ(makeCostDataList({ 0, 4, 5, -1 }, rows), (std::vector<Data> { { "A", 100, 3, 2024, 2, "P1" } }));
    // A month the answer gave as text is ordered as 0.
    EXPECT_EQ(makeCostDataList({ 1 }, rows), (std::vector<Data> { { "A", 200, 0, 2024, 0, "" } }));
    // Year and month come from parsing the month text, so "2023.11" gives 2023 and 11 even though
    // the row's numeric fields are empty.
    EXPECT_EQ(makeCostDataList({ 3 }, rows), (std::vector<Data> { { "", 50, 11, 2023, 0, "" } }));
    // No indices give an empty list, whatever the rows.
    EXPECT_TRUE(makeCostDataList({}, rows).empty());
}

// Every key stays in the body even when its value is 0 or "", and an empty list encodes as [].
TEST(ParkingRecordsTest, OrderBodyCarriesEveryKey)
{
    ParkingFeeRequest request { "20190123", makeCostDataList({ 0 }, { CostInfo {} }) };
    EXPECT_EQ(json(request), json::parse(R"({"employeeNumber": "20190123", "costDataList": [{"carNumber": "", "cost": 0,
        "parkingMonth": 0, "parkingYear": 0, "parkingCount": 0, "parkingLotCode": ""}]})"));
    EXPECT_EQ(json(ParkingFeeRequest { "", {} }), json::parse(R"({"employeeNumber": "", "costDataList": []})"));
}

} // namespace
} // namespace tolven
