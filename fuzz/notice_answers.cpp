// The backend's notice list, parsed from the bytes as the HTTP client parses
// them and decoded as the menu decodes it.
#include "TOLVEN/home/records/NotiInfo.h"
#include "TOLVEN/home/records/NotiInfoDTO.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_discarded())
        return 0;
    try {
        auto answer = tolven::NotiResponseDTO::decode(json);
        std::vector<tolven::NotiInfo> notices(answer.content.begin(), answer.content.end());
        (void)notices;
    } catch (const tolven::DecodingError&) {
    }
    return 0;
}
