/*
 * Tests HttpHeaderList's case-insensitive handling of names. update replaces a value in place or
 * appends a new entry, and addMissing adds only names not already present. Converting from a map
 * collapses names that differ only in case, converting to a map keeps empty values, and removal
 * ignores case.
 */
#include "platform/net/HttpHeaderList.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(HttpHeaderListTest, UpdateReplacesInPlaceIgnoringCaseAndAppendsNewNames)
{
    HttpHeaderList headers { { "Accept", "application/json" }, { "User-Agent", "caller" } };
    // This matches the existing "User-Agent" even though the case differs.
    headers.update("user-agent", "brantwickMcard");
    headers.update("Authorization", "Bearer t");

    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers.entries()[0], (HttpHeader { "Accept", "application/json" }));
    // The existing entry keeps its place and spelling.
    EXPECT_EQ(headers.entries()[1], (HttpHeader { "User-Agent", "brantwickMcard" }));
    EXPECT_EQ(headers.entries()[2], (HttpHeader { "Authorization", "Bearer t" }));
    EXPECT_EQ(headers.value("AUTHORIZATION"), "Bearer t");
    // An absent name gives an empty optional.
    EXPECT_FALSE(headers.value("User-Token"));
}

TEST(HttpHeaderListTest, AddMissingKeepsOwnEntriesAndAppendsTheRestInOrder)
{
    HttpHeaderList headers { { "user-agent", "caller" } };
    // "User-Agent" is skipped because "user-agent" is already present; the other two are appended
    // in the order given.
    headers.addMissing({ { "Accept-Encoding", "gzip" }, { "User-Agent", "session" }, { "Accept-Language", "ko-KR" } });

    EXPECT_EQ(headers.entries(),
        (HttpHeaderList { { "user-agent", "caller" }, { "Accept-Encoding", "gzip" }, { "Accept-Language", "ko-KR" } }
                .entries()));
}

TEST(HttpHeaderListTest, ConvertsFromAndToHeaderMap)
{
    // The map iterates "X-A" before "x-a", so the later value "2" is kept under one name, leaving
    // two entries.
    HttpHeaderList fromMap(std::map<std::string, std::string> { { "X-A", "1" }, { "x-a", "2" }, { "Accept", "*/*" } });
    EXPECT_EQ(fromMap.size(), 2u);
    EXPECT_EQ(fromMap.value("x-A"), "2");

    HttpHeaderList headers { { "User-Token", "" }, { "Accept", "application/json" } };
    auto map = headers.toMap();
    EXPECT_EQ(map.size(), 2u);
    // An empty value still reaches the map.
    EXPECT_EQ(map.at("User-Token"), "");
    EXPECT_EQ(HttpHeaderList(map).value("accept"), "application/json");

    headers.remove("USER-TOKEN");
    EXPECT_FALSE(headers.contains("User-Token"));
}

} // namespace
} // namespace platform
