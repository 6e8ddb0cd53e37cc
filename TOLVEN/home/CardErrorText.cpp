/*
 * Names an error code by picking a table of case names from the code's category and indexing it by
 * the code's value. There is one table for each of the card library's three error categories. Any
 * other category, or a value outside its table, is printed as the category name followed by the
 * value.
 */
#include "TOLVEN/home/CardErrorText.h"

#include "lumitrex/CardError.h"
#include "lumitrex/DataError.h"
#include "lumitrex/KeyError.h"

#include <span>

namespace tolven {

namespace {

// The index is the error value, so the entries must stay in the order of the category's values.
constexpr const char* cardErrorCases[] { "success", "unknown", "resetting", "unsupported", "unauthorized", "poweredOff",
    "notDetermined", "restricted", "denied", "authorizedAlways", "authorizedWhenInUse", "etc" };
constexpr const char* dataErrorCases[] { "invalidDataSize", "invalidDataFormat", "invalidDataNumberFormat",
    "notBase64Format" };
constexpr const char* keyErrorCases[] { "notFound", "duplicate" };

std::span<const char* const> casesOf(const std::error_category& category)
{
    if (category == lumitrex::cardErrorCategory())
        return cardErrorCases;
    if (category == lumitrex::dataErrorCategory())
        return dataErrorCases;
    if (category == lumitrex::keyErrorCategory())
        return keyErrorCases;
    // An empty span sends every value of an unknown category to the fallback form.
    return {};
}

} // namespace

std::string errorTextualForm(const std::error_code& code)
{
    auto cases = casesOf(code.category());
    // A negative value, or one past the end, takes the fallback: a card error of 12 against 12
    // entries prints as its category name and "(12)".
    if (code.value() >= 0 && static_cast<std::size_t>(code.value()) < cases.size())
        return cases[static_cast<std::size_t>(code.value())];
    return std::string(code.category().name()) + "(" + std::to_string(code.value()) + ")";
}

} // namespace tolven
