/*
 * Implements the field readers that every record decoder builds on. presentValue is the shared
 * gate: a missing key, a null value or a container that is not an object all read as absent. The
 * lenient and strict readers differ only in what they do with a present value of the wrong type:
 * the lenient ones return absent, and the strict ones throw DecodingError at the path plus the
 * key. integerValue and decimalInteger keep every result inside the signed 64-bit range.
 */
#include "TOLVEN/signin/records/JsonFields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tolven::jsonfields {

std::optional<std::int64_t> integerValue(const nlohmann::json& value)
{
    // nlohmann reports unsigned numbers as integers too, so the signed case has to exclude them.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        // An unsigned value above INT64_MAX, such as 9223372036854775808, reads as absent rather
        // than wrapping.
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(number);
        return std::nullopt;
    }
    // A float counts only when it is a whole number in range: 3.0 gives 3, while 3.5, NaN and
    // infinity give absent.
    if (value.is_number_float()) {
        double number = value.get<double>();
        // 2^63 itself does not fit, so the upper bound is exclusive.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0
            && number < 9223372036854775808.0)
            return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

std::optional<std::int64_t> decimalInteger(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Putting the minus sign back lets from_chars accept INT64_MIN, whose magnitude alone would
    // overflow. from_chars itself rejects a leading plus, which is why the sign was stripped
    // first.
    std::string digits = negative ? "-" + std::string(text) : std::string(text);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // An out-of-range text such as "9223372036854775808" makes from_chars report
    // result_out_of_range, so the result is absent.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

const nlohmann::json* presentValue(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

std::optional<std::string> lenientText(const nlohmann::json& object, const char* key)
{
    auto* value = presentValue(object, key);
    if (value && value->is_string())
        return value->get<std::string>();
    return std::nullopt;
}

std::optional<std::int64_t> lenientInteger(const nlohmann::json& object, const char* key)
{
    auto* value = presentValue(object, key);
    return value ? integerValue(*value) : std::nullopt;
}

std::optional<std::string> strictText(const nlohmann::json& object, const char* key, const CodingPath& path)
{
    auto* value = presentValue(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw DecodingError(DecodingError::Kind::typeMismatch, appending(path, key),
            "Expected to decode String but found another type.");
    return value->get<std::string>();
}

std::optional<std::int64_t> strictInteger(const nlohmann::json& object, const char* key, const CodingPath& path)
{
    auto* value = presentValue(object, key);
    if (!value)
        return std::nullopt;
    auto number = integerValue(*value);
    if (!number)
        throw DecodingError(
            DecodingError::Kind::typeMismatch, appending(path, key), "Expected to decode Int but found another type.");
    return number;
}

void requireObject(const nlohmann::json& value, const CodingPath& path)
{
    if (!value.is_object())
        throw DecodingError(DecodingError::Kind::typeMismatch, path,
            "Expected to decode Dictionary<String, Any> but found another type.");
}

} // namespace tolven::jsonfields
