/*
 * Reads typed values out of one JSON object of an interface file and turns each wrong type or
 * out-of-range value into an InterfaceFileError whose text starts with the key path. Each typed
 * getter first goes through value(), so a missing key and a null read alike as nothing. It then
 * checks type and range and calls fail(), which builds the path with pathOf() and throws. object()
 * and objects() wrap nested values in new InterfaceObjects whose paths extend this one, so an
 * error deep in the tree still names its full path; each holds only a pointer to its JSON, which
 * must outlive it.
 */
#include "platform/ui/interface/InterfaceObject.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace platform::ui {

namespace {

// Appends the array index: "objects" and 0 give "objects[0]".
std::string elementPath(const std::string& path, std::size_t index)
{
    return path + "[" + std::to_string(index) + "]";
}

// %.10g keeps limits short in messages: -1e6 prints as "-1000000" rather than with six decimals.
std::string formatted(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

} // namespace

InterfaceObject::InterfaceObject(const nlohmann::json& json, std::string path)
    : json_(&json)
    , path_(std::move(path))
{
    // Checked once here so every getter can treat json_ as an object.
    if (!json.is_object())
        throw InterfaceFileError(path_ + " must be an object");
}

bool InterfaceObject::has(const char* key) const
{
    return json_->contains(key);
}

// A null value counts as missing, so every getter built on this returns nothing for it.
const nlohmann::json* InterfaceObject::value(const char* key) const
{
    auto it = json_->find(key);
    return it == json_->end() || it->is_null() ? nullptr : &*it;
}

std::string InterfaceObject::pathOf(const char* key) const
{
    // The root object has an empty path, so its keys read "objects" rather than ".objects"; under
    // "objects[0]", "font" becomes "objects[0].font".
    return path_.empty() ? std::string(key) : path_ + "." + key;
}

void InterfaceObject::fail(const char* key, const std::string& problem) const
{
    throw InterfaceFileError(pathOf(key) + " " + problem);
}

std::optional<std::string> InterfaceObject::string(const char* key) const
{
    const auto* found = value(key);
    if (!found)
        return std::nullopt;
    if (!found->is_string())
        fail(key, "must be text");
    return found->get<std::string>();
}

std::optional<bool> InterfaceObject::flag(const char* key) const
{
    const auto* found = value(key);
    if (!found)
        return std::nullopt;
    if (!found->is_boolean())
        fail(key, "must be true or false");
    return found->get<bool>();
}

std::optional<double> InterfaceObject::number(const char* key, double min, double max) const
{
    const auto* found = value(key);
    if (!found)
        return std::nullopt;
    if (!found->is_number())
        fail(key, "must be a number");
    double number = found->get<double>();
    // Written as a negated range test so that a NaN, for which both comparisons are false, also
    // fails.
    if (!(number >= min && number <= max))
        fail(key, "must lie between " + formatted(min) + " and " + formatted(max));
    return number;
}

std::optional<int> InterfaceObject::integer(const char* key, int min, int max) const
{
    // The int limits convert exactly to double, so the range check runs before truncation and the
    // cast below cannot overflow; 2.5 passes the range but fails as not whole.
    auto number = this->number(key, min, max);
    if (!number)
        return std::nullopt;
    if (std::trunc(*number) != *number)
        fail(key, "must be a whole number");
    return static_cast<int>(*number);
}

std::optional<std::vector<double>> InterfaceObject::numbers(const char* key, std::size_t count) const
{
    const auto* found = value(key);
    if (!found)
        return std::nullopt;
    // The size check comes first, so [1, 2, 3] for a count of 2 fails before any element is read.
    if (!found->is_array() || found->size() != count)
        fail(key, "must be an array of " + std::to_string(count) + " numbers");
    std::vector<double> numbers;
    for (const auto& element : *found) {
        // Negated for the same reason as in number(): a NaN fails too.
        if (!element.is_number() || !(std::abs(element.get<double>()) <= maxCoordinate))
            fail(key,
                "must be an array of " + std::to_string(count) + " numbers between " + formatted(-maxCoordinate)
                    + " and " + formatted(maxCoordinate));
        numbers.push_back(element.get<double>());
    }
    return numbers;
}

std::optional<std::vector<std::string>> InterfaceObject::strings(const char* key) const
{
    const auto* found = value(key);
    if (!found)
        return std::nullopt;
    std::vector<std::string> strings;
    if (found->is_array()) {
        for (const auto& element : *found) {
            // Stopping at the first non-text element leaves strings shorter than the array, which
            // the size test below reports; ["a", 1] yields one string for two elements.
            if (!element.is_string())
                break;
            strings.push_back(element.get<std::string>());
        }
    }
    if (!found->is_array() || strings.size() != found->size())
        fail(key, "must be an array of text");
    return strings;
}

std::optional<InterfaceObject> InterfaceObject::object(const char* key) const
{
    const auto* found = value(key);
    if (!found)
        return std::nullopt;
    // The constructor throws when the value is not an object, naming this key's path.
    return InterfaceObject(*found, pathOf(key));
}

std::optional<std::vector<InterfaceObject>> InterfaceObject::objects(const char* key) const
{
    const auto* found = value(key);
    if (!found)
        return std::nullopt;
    if (!found->is_array())
        fail(key, "must be an array");
    std::vector<InterfaceObject> objects;
    for (std::size_t index = 0; index < found->size(); ++index)
        objects.emplace_back((*found)[index], elementPath(pathOf(key), index));
    return objects;
}

std::optional<std::vector<std::pair<std::string, std::string>>> InterfaceObject::names(const char* key) const
{
    auto members = object(key);
    if (!members)
        return std::nullopt;
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& [name, target] : members->json_->items()) {
        // Fails on the member object, so the message names the member: "ownerOutlets.label must be
        // text".
        if (!target.is_string())
            members->fail(name.c_str(), "must be text");
        names.emplace_back(name, target.get<std::string>());
    }
    return names;
}

} // namespace platform::ui
