/*
 * Checks URLComponents: parsing absolute addresses, reading and writing query items, keeping
 * percent-encoded queries byte for byte, resolving references against a base, and writing
 * addresses in a form that parses back the same. parse returns an empty optional for input it
 * refuses. Written output is compared as exact strings, and several cases parse that output again
 * to check it reads the same.
 */
#include "platform/foundation/URLComponents.h"

#include <gtest/gtest.h>

using platform::URLComponents;
using platform::URLQueryItem;

TEST(URLComponents, ParsesAbsoluteAddressesWithOrWithoutAHost)
{
    struct Case {
        const char* address;
        bool parses;
        const char* scheme;
        std::optional<std::string> host;
    };
    // The scheme is lowered but the host keeps its case. Without "//", or with an empty authority
    // as in ":///", there is no host. The port is not part of the host. One bad escape such as %ZZ
    // refuses the whole address.
    const Case cases[] = {
        { "TOLVEN://Result?x=1", true, "tolven", "Result" },
        { "tolven:?result=success", true, "tolven", std::nullopt },
        { "tolven:///path", true, "tolven", std::nullopt },
        { "localhost:/logout", true, "localhost", std::nullopt },
        { "https://localhost:8443/oauth2/v1/logout", true, "https", "localhost" },
        { "no scheme here", false, "", std::nullopt },
        { "tolven://p?a=%ZZ", false, "", std::nullopt },
        { "", false, "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto components = URLComponents::parse(c.address);
        ASSERT_EQ(components.has_value(), c.parses);
        if (!components)
            continue;
        EXPECT_EQ(components->scheme(), c.scheme);
        EXPECT_EQ(components->host(), c.host);
    }
}

TEST(URLComponents, QueryItemsKeepOrderAndTellNoValueFromAnEmptyOne)
{
    auto components = URLComponents::parse("tolven://p?a&b=&a=1&msg=%ED%95%9C%EA%B8%80+ok&bad=%FF&nul=%00&c=x=y");
    ASSERT_TRUE(components);
    // No "=" gives no value, while "b=" gives an empty one. Repeated names keep their order, "+"
    // stays a plus, and only the first "=" splits, so "c=x=y" has value "x=y". A value that
    // decodes to invalid UTF-8 or to NUL keeps its item but has no value.
    std::vector<URLQueryItem> expected {
        { "a", std::nullopt },
        { "b", "" },
        { "a", "1" },
        { "msg", "한글+ok" },
        { "bad", std::nullopt },
        { "nul", std::nullopt },
        { "c", "x=y" },
    };
    EXPECT_EQ(components->queryItems(), expected);
    EXPECT_TRUE(URLComponents::parse("tolven://p")->queryItems().empty());
}

TEST(URLComponents, EscapesQueryItemsItWrites)
{
    auto components = URLComponents::parse("https://localhost:8443/oauth2/v1/logout");
    ASSERT_TRUE(components);
    // Values are escaped on writing: ":" as %3A, "/" as %2F, "&" as %26 and "=" as %3D. Parsing
    // the written address gives the original value back.
    components->setQueryItems({ { "post_logout_redirect_uri", "localhost:/logout" }, { "id_token_hint", "a.b&c=d" } });
    auto address = components->string();
    EXPECT_EQ(address,
        "https://localhost:8443/oauth2/v1/"
        "logout?post_logout_redirect_uri=localhost%3A%2Flogout&id_token_hint=a.b%26c%3Dd");
    EXPECT_EQ(URLComponents::parse(address)->queryItems()[1].value, "a.b&c=d");
}

TEST(URLComponents, PercentEncodedItemsGoBackByteForByteAndAppendAfterTheQuery)
{
    struct Case {
        const char* address;
        const char* appended;
    };
    // The cases are: no query, an empty query, a trailing "&", and empty items followed by a
    // fragment.
    const Case cases[] = {
        { "https://h/x", "https://h/x?n=a%2Fb" },
        { "https://h/x?", "https://h/x?n=a%2Fb" },
        { "https://h/x?a=1&", "https://h/x?a=1&n=a%2Fb" },
        { "https://h/x?a&b=&&c=x=y#f", "https://h/x?a&b=&&c=x=y&n=a%2Fb#f" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto components = URLComponents::parse(c.address);
        ASSERT_TRUE(components);
        // The query exists only when the address has "?". Setting back the items just read must
        // reproduce the address exactly, empty items included.
        if (components->percentEncodedQuery()) {
            components->setPercentEncodedQueryItems(components->percentEncodedQueryItems());
            EXPECT_EQ(components->string(), c.address);
        }
        // Appending nothing leaves even a bare "?" in place. An appended item goes straight after
        // "?" or after a trailing "&" with no extra separator, sits before the fragment, and is
        // written unescaped as given.
        components->appendPercentEncodedQueryItems({});
        EXPECT_EQ(components->string(), c.address);
        components->appendPercentEncodedQueryItems({ { "n", "a%2Fb" } });
        EXPECT_EQ(components->string(), c.appended);
    }
}

TEST(URLComponents, ResolvesReferencesAsABrowserDoes)
{
    struct Case {
        const char* reference;
        std::optional<std::string> resolved;
    };
    // The base's fragment is always dropped. "#frag" keeps the base query, "?y=2" replaces it, and
    // "" keeps it. ".." segments stop at the root. A reference with a scheme is returned as it is.
    // A bad escape in the reference gives no result.
    const Case cases[] = {
        { "../d", "https://h/a/d" },
        { "./e", "https://h/a/b/e" },
        { "#frag", "https://h/a/b/c?x=1#frag" },
        { "?y=2", "https://h/a/b/c?y=2" },
        { "", "https://h/a/b/c?x=1" },
        { "/top", "https://h/top" },
        { "//other/p", "https://other/p" },
        { "app:/callback?code=1", "app:/callback?code=1" },
        { "../../../../e", "https://h/e" },
        { "d?bad=%ZZ", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(URLComponents::resolve(c.reference, "https://h/a/b/c?x=1#old"), c.resolved);
    }
    EXPECT_EQ(URLComponents::resolve("d", "not absolute"), std::nullopt);
}

TEST(URLComponents, WritesBackWhatItParsedSoThatItReadsTheSame)
{
    struct Case {
        const char* address;
        const char* written;
    };
    const Case cases[] = {
        // Dot segments go; a path left beginning "//" without an authority
        // would read back as one, so it keeps a "/." in front.
        { "x:/.//y", "x:/.//y" },
        { "x:/a/..//y", "x:/.//y" },
        { "https:/.//h/p?q", "https:/.//h/p?q" },
        { "javascript:..///", "javascript:/.//" },
        // Escapes of unreserved characters are decoded, others upper-cased.
        { "https://h/%41%2f?a=%7e&b=%2f#%41", "https://h/A%2F?a=~&b=%2F#A" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto components = URLComponents::parse(c.address);
        ASSERT_TRUE(components);
        EXPECT_EQ(components->string(), c.written);
        // The written form must parse again to the same host and path.
        auto again = URLComponents::parse(components->string());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->host(), components->host());
        EXPECT_EQ(again->percentEncodedPath(), components->percentEncodedPath());
    }
}
