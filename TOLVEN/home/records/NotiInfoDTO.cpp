/*
 * Decodes the backend's notice-list JSON. The answer must be an object whose "content" is an
 * array, and each element goes through NotiInfoDTO::decode with a path of "content" and its index,
 * so the first bad notice throws and ends the whole decode. Inside a notice the typed fields use
 * the strict readers, while topYn alone uses the lenient flexibleFlag.
 */
#include "TOLVEN/home/records/NotiInfoDTO.h"

#include "TOLVEN/signin/records/JsonFields.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tolven {

using namespace jsonfields;

namespace {

// Reads a flag and never throws. A missing key, or a value that is neither a boolean nor a string,
// gives nullopt. A string is uppercased byte by byte, so "y" and "True" give true, while "N" or ""
// give false.
std::optional<bool> flexibleFlag(const nlohmann::json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    if (found->is_boolean())
        return found->get<bool>();
    if (!found->is_string())
        return std::nullopt;
    std::string text = found->get<std::string>();
    std::transform(
        text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text == "Y" || text == "TRUE";
}

} // namespace

NotiInfoDTO NotiInfoDTO::decode(const nlohmann::json& json, const CodingPath& path)
{
    requireObject(json, path);
    NotiInfoDTO notice;
    notice.rowNum = strictInteger(json, "rowNum", path);
    notice.content = strictText(json, "content", path);
    notice.prevID = strictInteger(json, "prevID", path);
    notice.id = strictInteger(json, "id", path);
    notice.nextID = strictInteger(json, "nextID", path);
    notice.title = strictText(json, "title", path);
    notice.createUser = strictText(json, "createUser", path);
    notice.updateDt = strictText(json, "updateDt", path);
    notice.createDt = strictText(json, "createDt", path);
    notice.updateUser = strictText(json, "updateUser", path);
    notice.topYn = flexibleFlag(json, "topYn");
    return notice;
}

NotiResponseDTO NotiResponseDTO::decode(const nlohmann::json& json)
{
    // The three checks below each throw their own DecodingError kind on the "content" key, so a
    // missing list, a null one and a non-list stay distinguishable.
    requireObject(json, {});
    auto list = json.find("content");
    if (list == json.end())
        throw DecodingError(
            DecodingError::Kind::keyNotFound, { "content" }, "No value associated with key \"content\".");
    if (list->is_null())
        throw DecodingError(
            DecodingError::Kind::valueNotFound, { "content" }, "Expected Array<Any> value but found null instead.");
    if (!list->is_array())
        throw DecodingError(
            DecodingError::Kind::typeMismatch, { "content" }, "Expected to decode Array<Any> but found another type.");
    NotiResponseDTO response;
    response.content.reserve(list->size());
    for (std::size_t index = 0; index < list->size(); ++index)
        response.content.push_back(
            NotiInfoDTO::decode((*list)[index], { "content", "Index " + std::to_string(index) }));
    return response;
}

} // namespace tolven
