#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::ui {

// A damaged interface file, as a damaged archive is on the phone: a value of
// the wrong type or out of range, or views nested too deeply. what() names
// the key path ("objects[0].font.size").
class InterfaceFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One JSON object of an interface file, read key by key. A missing key, or
// null, reads as nothing; a key whose value has the wrong type or lies out of
// range throws InterfaceFileError naming its path.
class InterfaceObject {
public:
    // Throws when `json` is not an object.
    InterfaceObject(const nlohmann::json& json, std::string path);

    // Points and sizes: no file of ours comes near, and text layout converts
    // them to Pango's integer units.
    static constexpr double maxCoordinate = 1e6;

    const std::string& path() const { return path_; }
    bool has(const char* key) const;

    std::optional<std::string> string(const char* key) const;
    std::optional<bool> flag(const char* key) const;
    std::optional<double> number(const char* key, double min = -maxCoordinate, double max = maxCoordinate) const;
    // A whole number in [min, max].
    std::optional<int> integer(const char* key, int min, int max) const;
    // An array of exactly `count` numbers, each in ±maxCoordinate.
    std::optional<std::vector<double>> numbers(const char* key, std::size_t count) const;
    // An array of text.
    std::optional<std::vector<std::string>> strings(const char* key) const;
    std::optional<InterfaceObject> object(const char* key) const;
    // The elements of an array, each an object.
    std::optional<std::vector<InterfaceObject>> objects(const char* key) const;
    // An object's members, each of whose values is text.
    std::optional<std::vector<std::pair<std::string, std::string>>> names(const char* key) const;
    // The raw value, for values of more than one type; nothing when missing or null.
    const nlohmann::json* value(const char* key) const;

    [[noreturn]] void fail(const char* key, const std::string& problem) const;

private:
    std::string pathOf(const char* key) const;

    const nlohmann::json* json_;
    std::string path_;
};

} // namespace platform::ui
