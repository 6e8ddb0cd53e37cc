/*
 * Tests the parameter encoders. percentEscape escapes a string, and formFields splits a form body
 * into decoded fields. encodeValue writes a JSON value as a URL-form body or query, and
 * encodeParameters appends parameters to an address that may already have a query or fragment. The
 * failure cases show that a rejected input leaves the request's URL and body unchanged.
 */
#include "platform/net/ParameterEncoding.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace platform {
namespace {

TEST(PercentEscapeTest, EscapesAllButUnreservedAndSlash)
{
    struct Case {
        const char* text;
        const char* escaped;
    };
    // Only letters, digits, "-._~" and "/" pass through. "%" itself becomes "%25", and each byte
    // above 0x7F is escaped on its own.
    const Case cases[] = {
        { "AZaz09-._~/", "AZaz09-._~/" },
        { "?", "%3F" },
        { "a b", "a%20b" },
        { ":#[]@!$&'()*+,;=", "%3A%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D" },
        { "%", "%25" },
        { "\xED\x99\x8D", "%ED%99%8D" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(percentEscape(c.text), c.escaped);
    }
}

TEST(FormFieldsTest, SplitsAtEachAmpersandAndTheFirstEqualsSignBeforeDecoding)
{
    struct Case {
        const char* body;
        std::vector<URLQueryItem> fields;
    };
    // A body is split at "&" and at the first "=" before decoding, so an encoded "%3D" stays in
    // the name and "+" becomes a space. A field without "=" has no value, empty fields between
    // ampersands are dropped, and malformed escapes are kept as written.
    const Case cases[] = {
        { "", {} },
        { "b=1&a=x+y%2Bz&b=3", { { "b", "1" }, { "a", "x y+z" }, { "b", "3" } } },
        { "k=v=w", { { "k", "v=w" } } },
        { "n%3Dx=%26%3D", { { "n=x", "&=" } } },
        { "flag&empty=&=anonymous", { { "flag", std::nullopt }, { "empty", "" }, { "", "anonymous" } } },
        { "&&a=1&", { { "a", "1" } } },
        { "bad=%ZZ%4&%E3%85%8E=%ED%99%8D", { { "bad", "%ZZ%4" }, { "\xE3\x85\x8E", "\xED\x99\x8D" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(formFields(c.body), c.fields);
    }
}

TEST(UrlFormEncoderTest, NestedValuesUseBracketKeysAndNullsAreLeftOut)
{
    HttpRequest request;
    request.url = "https://h/x";
    request.method = HttpMethod::post();
    // The object's keys come out in sorted order, a before b. An array repeats the name with "[]",
    // an object uses "[key]" with the brackets escaped, and the null "c" is left out.
    nlohmann::json value { { "b", { 1, 2 } }, { "a", { { "y", true }, { "x", "v" } } }, { "c", nullptr } };
    ASSERT_FALSE(encodeValue(request, value, ParameterEncoder::urlForm));
    EXPECT_EQ(request.body, "a%5Bx%5D=v&a%5By%5D=true&b%5B%5D=1&b%5B%5D=2");

    // With the method left at its default, the field goes into the query, placed before the
    // fragment, and the body stays empty.
    HttpRequest get;
    get.url = "https://h/x#top";
    ASSERT_FALSE(encodeValue(get, nlohmann::json { { "k", "v" } }, ParameterEncoder::urlForm));
    EXPECT_EQ(get.url, "https://h/x?k=v#top");
    EXPECT_EQ(get.body, "");
}

TEST(ParameterEncodingTest, QueryParametersFollowTheAddresssOwnQuery)
{
    struct Case {
        const char* url;
        std::optional<std::string> encoded;
    };
    // Parameters are written in name order even though "b" is given first, and a space becomes
    // %20. An empty "?" or a trailing "&" adds no extra separator, and the valueless item "k" is
    // kept. A bad existing query, or text that is not an address, gives an error and leaves the
    // URL as it was.
    const Case cases[] = {
        { "https://h/x", "https://h/x?a=1&b=x%20y/z" },
        { "https://h/x?", "https://h/x?a=1&b=x%20y/z" },
        { "https://h/x?k=v", "https://h/x?k=v&a=1&b=x%20y/z" },
        { "https://h/x?k=v&", "https://h/x?k=v&a=1&b=x%20y/z" },
        { "https://h/x?k#top", "https://h/x?k&a=1&b=x%20y/z#top" },
        { "https://h/x?bad=%ZZ", std::nullopt },
        { "not an address", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        HttpRequest request;
        request.url = c.url;
        auto error = encodeParameters(request, { { "b", "x y/z" }, { "a", "1" } }, UrlEncoding::methodDependent);
        EXPECT_EQ(request.url, c.encoded.value_or(c.url));
        EXPECT_EQ(error.has_value(), !c.encoded);
    }
}

TEST(ParameterEncodingTest, TextThatIsNotUtf8IsAnEncodingErrorForEveryEncoder)
{
    // "a\xFF" is not valid UTF-8, so each encoder must report it and leave the body empty.
    const nlohmann::json value { { "token", "a\xFF" } };
    for (auto encoder : { ParameterEncoder::json, ParameterEncoder::urlForm }) {
        HttpRequest request;
        request.url = "https://h/x";
        request.method = HttpMethod::post();
        auto error = encodeValue(request, value, encoder);
        ASSERT_TRUE(error);
        EXPECT_NE(error->description().find("not valid UTF-8"), std::string::npos) << error->description();
        EXPECT_EQ(request.body, "");
    }
    HttpRequest request;
    request.url = "https://h/x";
    // Query encoding refuses text that is not UTF-8 as well, and keeps the URL untouched.
    auto error = encodeParameters(request, { { "token", "a\xC3" } }, UrlEncoding::queryString);
    ASSERT_TRUE(error);
    EXPECT_EQ(request.url, "https://h/x");
}

} // namespace
} // namespace platform
