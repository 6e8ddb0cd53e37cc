/*
 * Holds the application's copy of one decoded notice. The constructor takes each of the eleven
 * fields from a NotiInfoDTO unchanged, so an absent field stays absent, and the defaulted equality
 * compares all eleven.
 */
#pragma once

#include "TOLVEN/home/records/NotiInfoDTO.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tolven {

// The application's copy of one notice, handed from the menu to the notice screens.
struct NotiInfo {
    // A default notice has every field empty.
    NotiInfo() = default;
    // Explicit, so a DTO never becomes a NotiInfo by implicit conversion.
    explicit NotiInfo(const NotiInfoDTO& dto)
        : rowNum(dto.rowNum)
        , content(dto.content)
        , prevID(dto.prevID)
        , id(dto.id)
        , nextID(dto.nextID)
        , title(dto.title)
        , topYn(dto.topYn)
        , createUser(dto.createUser)
        , updateDt(dto.updateDt)
        , createDt(dto.createDt)
        , updateUser(dto.updateUser)
    {
    }

    std::optional<std::int64_t> rowNum;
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

    bool operator==(const NotiInfo&) const = default;
};

} // namespace tolven
