#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// How the parking screen reads the backend's answers: the bodies of the car
// and fee answers, and the order answer that the payment page is made from.
namespace tolven::parkingAnswers {

// A car or fee answer's body as the screen reads it.
struct ContentAnswer {
    enum class Shape {
        // No body, or an empty one.
        empty,
        notJson,
        // JSON whose top level is no object.
        notObject,
        object,
    };
    Shape shape = Shape::empty;
    // Why the body is not JSON.
    std::string parseError;
    // The object's "content" when it is a list; otherwise an empty list.
    nlohmann::json content = nlohmann::json::array();
};

ContentAnswer readContentAnswer(const std::optional<std::string>& body);

// The first element of the order answer's "content" when the answer is an
// object whose "content" is a list of objects, at least one; nothing for any
// other answer.
std::optional<nlohmann::json> orderObjectOf(const nlohmann::json& answer);

} // namespace tolven::parkingAnswers
