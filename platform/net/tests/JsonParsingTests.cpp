/*
 * Checks that parseJson and parseJsonOrDiscarded accept nesting up to kMaxJsonNesting and refuse
 * anything deeper. Brackets are counted only outside strings. On refusal parseJson throws
 * parse_error, while parseJsonOrDiscarded returns a discarded value.
 */
#include "platform/net/JsonParsing.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace platform {
namespace {

// For example, nested(3, '[', ']') gives "[[[]]]".
std::string nested(std::size_t levels, char open, char close, const std::string& inside = "")
{
    return std::string(levels, open) + inside + std::string(levels, close);
}

TEST(JsonParsingTest, NestingIsBoundedOutsideStringsOnly)
{
    struct Case {
        const char* name;
        std::string text;
        bool parses;
    };
    // This builds kMaxJsonNesting nested objects around the value 1, reaching exactly the bound.
    std::string objects;
    for (std::size_t level = 0; level < kMaxJsonNesting; ++level)
        objects += "{\"k\":";
    objects += "1" + std::string(kMaxJsonNesting, '}');
    // An object around arrays at the bound is one level too many. Brackets and an escaped quote
    // inside a string add no depth.
    const Case cases[] = {
        { "arrays at the bound", nested(kMaxJsonNesting, '[', ']'), true },
        { "objects at the bound", objects, true },
        { "arrays one past the bound", nested(kMaxJsonNesting + 1, '[', ']'), false },
        { "an object around arrays at the bound", "{\"a\":" + nested(kMaxJsonNesting, '[', ']') + "}", false },
        { "brackets inside strings", "[\"" + std::string(1000, '[') + "\\\"{{{\"]", true },
        { "a hundred thousand levels", nested(100000, '[', ']'), false },
        { "not JSON", "{\"a\":", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both functions must agree on every case.
        EXPECT_EQ(!parseJsonOrDiscarded(c.text).is_discarded(), c.parses);
        if (c.parses)
            EXPECT_NO_THROW(parseJson(c.text));
        else
            EXPECT_THROW(parseJson(c.text), nlohmann::json::parse_error);
    }
}

} // namespace
} // namespace platform
