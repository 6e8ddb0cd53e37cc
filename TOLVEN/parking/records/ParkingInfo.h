#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace tolven {

// One registered car of the employee. Only `carNumber` is used: the picker's
// rows, the chosen car, the remembered car and the filter of the fee rows.
struct ParkingInfo {
    std::optional<std::int64_t> no;
    std::optional<std::string> carNumber;
    std::optional<std::string> carName;
    std::optional<std::string> parkingLotCode;
    std::optional<std::string> paymentStatus;

    // One element of the car answer's "content" list; nothing when it is not
    // an object. A field of the wrong JSON type is left absent: integers only
    // from whole numbers within 64 bits, texts only from strings.
    static std::optional<ParkingInfo> fromJson(const nlohmann::json& element);

    bool operator==(const ParkingInfo&) const = default;
};

} // namespace tolven
