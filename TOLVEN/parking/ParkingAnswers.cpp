/*
 * Reads the backend's parking answers into plain values. readContentAnswer sorts a raw body by its
 * shape and picks out its "content" list, and orderObjectOf takes the first object of an order
 * answer.
 */
#include "TOLVEN/parking/ParkingAnswers.h"

#include "platform/net/JsonParsing.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tolven::parkingAnswers {

ContentAnswer readContentAnswer(const std::optional<std::string>& body)
{
    ContentAnswer answer;
    if (!body || body->empty())
        return answer;
    nlohmann::json parsed;
    try {
        parsed = platform::parseJson(*body);
    } catch (const nlohmann::json::exception& error) {
        answer.shape = ContentAnswer::Shape::notJson;
        answer.parseError = error.what();
        return answer;
    }
    if (!parsed.is_object()) {
        answer.shape = ContentAnswer::Shape::notObject;
        return answer;
    }
    answer.shape = ContentAnswer::Shape::object;
    // Example: {"content": 5} gives shape object with an empty list.
    if (auto content = parsed.find("content"); content != parsed.end() && content->is_array())
        answer.content = std::move(*content);
    return answer;
}

std::optional<nlohmann::json> orderObjectOf(const nlohmann::json& answer)
{
    if (!answer.is_object())
        return std::nullopt;
    auto content = answer.find("content");
    // Example: {"content": [{"a": 1}, 2]} gives nothing, and so does an empty list; [{"a": 1},
    // {"b": 2}] gives {"a": 1}.
    if (content == answer.end() || !content->is_array() || content->empty()
        || !std::all_of(content->begin(), content->end(), [](const auto& element) { return element.is_object(); }))
        return std::nullopt;
    return content->front();
}

} // namespace tolven::parkingAnswers
