#pragma once

#include "TOLVEN/signin/records/DecodingError.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolven {

// One notice as the backend sends it. Every field may be absent (missing or
// null); a number field that holds no integer, or a text field that holds
// no text, fails the notice. `topYn` never fails: a boolean, or a text of
// "Y" or "TRUE" in any case (other texts are false); anything else is absent.
struct NotiInfoDTO {
    std::optional<std::int64_t> rowNum;
    // The body, as HTML.
    std::optional<std::string> content;
    std::optional<std::int64_t> prevID;
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> nextID;
    std::optional<std::string> title;
    std::optional<bool> topYn;
    std::optional<std::string> createUser;
    std::optional<std::string> updateDt;
    std::optional<std::string> createDt;
    std::optional<std::string> updateUser;

    // Throws DecodingError.
    static NotiInfoDTO decode(const nlohmann::json& json, const CodingPath& path = {});

    bool operator==(const NotiInfoDTO&) const = default;
};

// The notice-list answer: "content" must be there and be a list of notices;
// one bad notice fails the whole answer.
struct NotiResponseDTO {
    std::vector<NotiInfoDTO> content;

    // Throws DecodingError.
    static NotiResponseDTO decode(const nlohmann::json& json);

    bool operator==(const NotiResponseDTO&) const = default;
};

} // namespace tolven
