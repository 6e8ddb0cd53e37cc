/*
 * Tests decoding of the notice-list answer and the copy into NotiInfo. A helper parses the text
 * and turns a DecodingError into nullopt, so each case reads as decoded or not. The tables pin the
 * lenient topYn flag, the strict types of the other fields and of the list, and a field-by-field
 * copy that ignores unknown keys.
 */
#include "TOLVEN/home/records/NotiInfo.h"
#include "TOLVEN/home/records/NotiInfoDTO.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace tolven {
namespace {

using nlohmann::json;

std::optional<NotiResponseDTO> decoded(const std::string& text)
{
    try {
        // json::parse throws its own exception on malformed text, which this catch does not take,
        // so every case must be valid JSON.
        return NotiResponseDTO::decode(json::parse(text));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// An answer with one notice whose "topYn" is `topYn` (left out when empty).
std::string oneNotice(const std::string& topYn)
{
    // oneNotice("true") gives {"content":[{"id":3,"title":"점검","topYn":true}]}; an empty argument
    // leaves the key out.
    return R"({"content":[{"id":3,"title":"점검")" + (topYn.empty() ? "" : R"(,"topYn":)" + topYn) + "}]}";
}

TEST(NoticeRecordsTest, TheFlagIsReadLenientlyAndNeverFailsTheNotice)
{
    struct Case {
        const char* topYn;
        std::optional<bool> expected;
    };
    // A number, null, an object or an array gives an absent flag, never a failure. "" gives false
    // because it is a string that is neither Y nor TRUE.
    const Case cases[] = {
        { "true", true },
        { "false", false },
        { R"("y")", true },
        { R"("True")", true },
        { R"("TRUE")", true },
        { R"("N")", false },
        { R"("")", false },
        { R"("yes")", false },
        { "1", std::nullopt },
        { "null", std::nullopt },
        { "{}", std::nullopt },
        { "[true]", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topYn);
        auto answer = decoded(oneNotice(c.topYn));
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->content.size(), 1u);
        EXPECT_EQ(answer->content[0].topYn, c.expected);
        // The notice's id still decodes, so an odd flag leaves the other fields alone.
        EXPECT_EQ(answer->content[0].id, 3);
    }
}

TEST(NoticeRecordsTest, AFieldOfTheWrongTypeOrAMissingListFailsTheWholeAnswer)
{
    struct Case {
        const char* json;
        std::optional<std::size_t> notices;
    };
    // 2.0 counts as an integer for rowNum, while 1.5 and "2" do not. Null fields and an empty
    // object decode as notices with every field absent.
    const Case cases[] = {
        { R"({"content":[]})", 0 },
        { R"({"content":[{}, {"id":null,"title":null,"rowNum":2.0}]})", 2 },
        { R"({"content":[{"id":1},{"id":"2"}]})", std::nullopt },
        { R"({"content":[{"id":1.5}]})", std::nullopt },
        { R"({"content":[{"title":5}]})", std::nullopt },
        { R"({"content":[{"updateDt":["2024"]}]})", std::nullopt },
        { R"({"content":["notice"]})", std::nullopt },
        { R"({"content":null})", std::nullopt },
        { R"({"content":{"id":1}})", std::nullopt },
        { R"({"statusCode":"OK"})", std::nullopt },
        { R"([])", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto answer = decoded(c.json);
        // Decoding must succeed exactly when a notice count is expected.
        ASSERT_EQ(answer.has_value(), c.notices.has_value());
        if (answer) {
            EXPECT_EQ(answer->content.size(), *c.notices);
        }
    }
}

TEST(NoticeRecordsTest, ANoticeIsCopiedFieldByField)
{
    // The unknown "extra" key is ignored, and "prevID": null becomes an absent value.
    auto answer = decoded(R"({"content":[{"rowNum":1,"content":"<p>본문</p>","prevID":null,"id":7,"nextID":8,
        "title":"[필독] 안내","topYn":"Y","createUser":"총무팀","updateDt":"2024-05-02","createDt":"2024-05-01",
        "updateUser":"총무팀 관리자","extra":"ignored"}]})");
    ASSERT_TRUE(answer);
    NotiInfo notice(answer->content.at(0));
    EXPECT_EQ(notice.rowNum, 1);
    EXPECT_EQ(notice.content, "<p>본문</p>");
    EXPECT_EQ(notice.prevID, std::nullopt);
    EXPECT_EQ(notice.id, 7);
    EXPECT_EQ(notice.nextID, 8);
    EXPECT_EQ(notice.title, "[필독] 안내");
    EXPECT_EQ(notice.topYn, true);
    EXPECT_EQ(notice.createUser, "총무팀");
    EXPECT_EQ(notice.updateDt, "2024-05-02");
    EXPECT_EQ(notice.createDt, "2024-05-01");
    EXPECT_EQ(notice.updateUser, "총무팀 관리자");
}

} // namespace
} // namespace tolven
