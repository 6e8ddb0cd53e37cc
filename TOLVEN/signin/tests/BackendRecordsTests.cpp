/*
 * Tests the JSON decoders for the backend envelopes, employee items, stored images and the gateway
 * token record. Each test feeds nlohmann::json values to a decode function and checks either the
 * decoded fields or the DecodingError it throws. Most tests are tables: each Case row holds an
 * input and its expected outcome, and a loop decodes every row under SCOPED_TRACE so that a
 * failure names its input. APIResponse is expected to be lenient: a field of the wrong type falls
 * back to absent, and an item that fails to decode empties the content. BWResponse is expected to
 * be strict and to throw on any present value of the wrong type. nestedEmployee is the well-formed
 * item that the UserItem tests copy and then alter.
 */
#include "TOLVEN/signin/ApigeeTokenDTO.h"
#include "TOLVEN/signin/records/APIResponse.h"
#include "TOLVEN/signin/records/BWResponse.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>

namespace tolven {
namespace {

using nlohmann::json;

// An employee item whose keys stand under "employeeLoginInfo".
const char* const nestedEmployee = R"({
  "userToken": "UT-1",
  "employeeLoginInfo": {
    "name": "김민수", "nameEng": "KIM MINSU", "emp": "20190123", "email": "kim.minsu@brantwick.com",
    "phoneNum": "010-1234-5678", "rank": "대리", "departmentCode": "D100", "department": "운항관리팀",
    "idcard": { "kind": "ID", "expireDt": "2027-12-31", "image": [] },
    "mobileId": { "kind": "MOBILE", "image": [ { "fileId": 77, "downloadUrl": "https://x/file", "originalFileName": "a.jpg", "size": 1200 } ] }
  }
})";

TEST(APIResponseTest, EnvelopeFieldsFallBackToAbsent)
{
    // One row per input text, with the expected statusCode and contentCnt, whether paging should
    // be present, and the expected content list.
    struct Case {
        const char* json;
        std::optional<std::string> statusCode;
        std::optional<std::int64_t> contentCnt;
        bool paging;
        std::vector<std::string> content;
    };
    // Content is kept only when every element decodes, so ["A", 5] gives an empty list rather than
    // ["A"]. A statusCode of 200 and a contentCnt of "3" or 3.5 all fall back to absent. paging
    // counts as present whenever its key exists, even when its value is null.
    const Case cases[] = {
        { R"({"content":["A B C"]})", std::nullopt, std::nullopt, false, { "A B C" } },
        { R"({})", std::nullopt, std::nullopt, false, {} },
        { R"({"content":null})", std::nullopt, std::nullopt, false, {} },
        { R"({"content":"A B C"})", std::nullopt, std::nullopt, false, {} },
        { R"({"content":["A", 5]})", std::nullopt, std::nullopt, false, {} },
        { R"({"statusCode":200,"content":[]})", std::nullopt, std::nullopt, false, {} },
        { R"({"statusCode":"OK"})", "OK", std::nullopt, false, {} },
        { R"({"contentCnt":"3"})", std::nullopt, std::nullopt, false, {} },
        { R"({"contentCnt":3})", std::nullopt, 3, false, {} },
        { R"({"contentCnt":3.5})", std::nullopt, std::nullopt, false, {} },
        { R"({"paging":null})", std::nullopt, std::nullopt, true, {} },
        { R"({"paging":{"page":1}})", std::nullopt, std::nullopt, true, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto response = APIResponse<std::string>::decode(json::parse(c.json));
        EXPECT_EQ(response.statusCode, c.statusCode);
        EXPECT_EQ(response.contentCnt, c.contentCnt);
        EXPECT_EQ(response.paging.has_value(), c.paging);
        EXPECT_EQ(response.content, c.content);
        // No input carries time, message or resultMessage, so all three must stay absent in every
        // row.
        EXPECT_FALSE(response.time || response.message || response.resultMessage);
    }
}

// Only a top level that is not an object throws, unlike the wrong-typed fields above. Both the
// string and the UserItem instantiations are expected to behave the same way.
TEST(APIResponseTest, OnlyATopLevelValueThatIsNoObjectFails)
{
    for (const char* text : { "[]", R"("content")", "5", "null" }) {
        SCOPED_TRACE(text);
        EXPECT_THROW(APIResponse<std::string>::decode(json::parse(text)), DecodingError);
        EXPECT_THROW(APIResponse<UserItem>::decode(json::parse(text)), DecodingError);
    }
}

TEST(UserItemTest, NestedAndFlatEmployeeKeysGiveTheSameItem)
{
    auto nested = json::parse(nestedEmployee);
    // flat lifts the inner object to the top level and adds userToken beside it, so both shapes
    // carry the same keys. The equality below shows that the decoder reads the employee keys from
    // either place.
    json flat = nested["employeeLoginInfo"];
    flat["userToken"] = "UT-1";

    auto fromNested = UserItem::decode(nested);
    EXPECT_EQ(fromNested, UserItem::decode(flat));
    EXPECT_EQ(fromNested.userToken, "UT-1");
    EXPECT_EQ(fromNested.employee.emp, "20190123");
    EXPECT_EQ(fromNested.employee.idcard->expireDt, "2027-12-31");
    const auto& photo = fromNested.employee.mobileId->image->front();
    // The integer fileId 77 comes back as the text "77", while size stays numeric.
    EXPECT_EQ(photo.fileId, "77");
    EXPECT_EQ(photo.size, 1200);
    EXPECT_EQ(photo.originalFileName, "a.jpg");
}

// Each case changes one value of the nested employee item; `kept` says
// whether the item still decodes (otherwise the envelope's content is empty).
TEST(UserItemTest, WrongTypesFailOutwardWhileLenientFieldsFallBack)
{
    // pointer names the value to replace inside a copy of nestedEmployee, and value is what
    // replaces it.
    struct Case {
        const char* name;
        json::json_pointer pointer;
        json value;
        bool kept;
    };
    // A null emp or userToken counts as absent and the item is kept. The wrong type, or a null
    // employeeLoginInfo, fails the item. fileId must be text or an integer, so 7.5, null and true
    // all fail, while size and downloadUrl fall back without failing.
    const Case cases[] = {
        { "emp as a number", json::json_pointer("/employeeLoginInfo/emp"), 20190123, false },
        { "emp null", json::json_pointer("/employeeLoginInfo/emp"), nullptr, true },
        { "employeeLoginInfo null", json::json_pointer("/employeeLoginInfo"), nullptr, false },
        { "userToken as a number", json::json_pointer("/userToken"), 5, false },
        { "userToken null", json::json_pointer("/userToken"), nullptr, true },
        { "idcard not an object", json::json_pointer("/employeeLoginInfo/idcard"), "card", false },
        { "image not a list", json::json_pointer("/employeeLoginInfo/mobileId/image"), json::object(), false },
        { "fileId as text", json::json_pointer("/employeeLoginInfo/mobileId/image/0/fileId"), "77", true },
        { "fileId 7.5", json::json_pointer("/employeeLoginInfo/mobileId/image/0/fileId"), 7.5, false },
        { "fileId null", json::json_pointer("/employeeLoginInfo/mobileId/image/0/fileId"), nullptr, false },
        { "fileId true", json::json_pointer("/employeeLoginInfo/mobileId/image/0/fileId"), true, false },
        { "size as text", json::json_pointer("/employeeLoginInfo/mobileId/image/0/size"), "1200", true },
        { "downloadUrl as a number", json::json_pointer("/employeeLoginInfo/mobileId/image/0/downloadUrl"), 3, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = json::parse(nestedEmployee);
        // Indexing with a json_pointer replaces the value at that path in this copy only.
        item[c.pointer] = c.value;
        // An unaltered copy goes first. Its count of 0 on failure shows that one bad item drops
        // the whole content list, not just itself.
        json envelope { { "content", json::array({ json::parse(nestedEmployee), item }) } };
        auto response = APIResponse<UserItem>::decode(envelope);
        // Example: in "emp as a number" the second item fails, so content.size() is 0, not 1.
        EXPECT_EQ(response.content.size(), c.kept ? 2u : 0u);
    }
}

TEST(StoredImageTest, FileIdAcceptsTextOrIntegerOnly)
{
    struct Case {
        const char* json;
        // The expected fileId. nullopt means the decode may give an absent fileId or throw.
        std::optional<std::string> fileId;
    };
    const Case cases[] = {
        { R"({"fileId":"77"})", "77" },
        { R"({"fileId":77})", "77" },
        { R"({"fileId":-5})", "-5" },
        { R"({"fileId":7.5})", std::nullopt },
        { R"({"fileId":null})", std::nullopt },
        { R"({})", std::nullopt },
        { R"({"fileId":{}})", std::nullopt },
    };
    // A row passes either by decoding to the expected fileId or by throwing. The catch branch
    // checks that the throw happened only on a row expecting no value, and that the error carries
    // its message, kind and path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            // The second argument is the coding path so far. The error path below extends it with
            // "fileId".
            auto image = StoredImage::decode(json::parse(c.json), { "image", "Index 0" });
            EXPECT_EQ(image.fileId, c.fileId);
        } catch (const DecodingError& error) {
            EXPECT_FALSE(c.fileId);
            EXPECT_STREQ(error.what(), "fileId must be String or Int");
            EXPECT_EQ(error.codingPath, (CodingPath { "image", "Index 0", "fileId" }));
            EXPECT_EQ(error.kind, DecodingError::Kind::typeMismatch);
        }
    }
    // An image with no fileId key, nested inside a full envelope, still leaves content empty, so
    // the missing key fails the item.
    auto missing = json::parse(R"({"content":[{"employeeLoginInfo":{"mobileId":{"image":[{"size":1}]}}}]})");
    EXPECT_TRUE(APIResponse<UserItem>::decode(missing).content.empty());
}

// BWResponse, in contrast with APIResponse, rejects each wrong-typed value listed below instead of
// dropping it.
TEST(BWResponseTest, PresentValuesOfTheWrongTypeFailTheEnvelope)
{
    auto good
        = BWResponse<std::string>::decode(json::parse(R"({"statusCode":"OK","paging":{"page":"1"},"content":["a"]})"));
    EXPECT_EQ(good.content, std::vector<std::string> { "a" });
    // paging decodes to a map of text values, which is why {"page":1} in the list below throws.
    EXPECT_EQ(good.paging->at("page"), "1");
    // A null content gives an absent optional rather than a throw.
    EXPECT_FALSE(BWResponse<std::string>::decode(json::parse(R"({"content":null})")).content);
    for (const char* text : { R"({"statusCode":200})", R"({"content":"a"})", R"({"content":[1]})",
             R"({"paging":{"page":1}})", R"({"contentCnt":"3"})", "[]" }) {
        SCOPED_TRACE(text);
        EXPECT_THROW(BWResponse<std::string>::decode(json::parse(text)), DecodingError);
    }
}

TEST(ApigeeTokenDTOTest, ExpiresInAcceptsNumbersAndSignedDigitTexts)
{
    struct Case {
        const char* expiresIn;
        std::optional<std::int64_t> seconds;
    };
    // Numbers are accepted when integral, so 3600.0 gives 3600 and 36.5 is rejected. Text must be
    // an optional sign followed by digits only, with no spaces or point. A 20-digit text lies
    // outside the std::int64_t range, so it is rejected.
    const Case cases[] = {
        { "3600", 3600 },
        { "3600.0", 3600 },
        { R"("3600")", 3600 },
        { R"("+3600")", 3600 },
        { R"("-5")", -5 },
        { R"("")", std::nullopt },
        { R"(" 3600")", std::nullopt },
        { R"("3600 ")", std::nullopt },
        { R"("36.5")", std::nullopt },
        { R"("+")", std::nullopt },
        { R"("+-5")", std::nullopt },
        { R"("99999999999999999999")", std::nullopt },
        { "36.5", std::nullopt },
        { "null", std::nullopt },
        { "true", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expiresIn);
        // The row text is spliced in raw: quoted rows become JSON strings, and bare rows become
        // numbers, null or true.
        auto answer = json::parse(
            std::string(R"({"token_type":"Bearer","access_token":"T","expires_in":)") + c.expiresIn + "}");
        try {
            EXPECT_EQ(ApigeeTokenDTO::decode(answer).expires_in, c.seconds);
        } catch (const DecodingError& error) {
            // A throw is accepted only for rows expecting no value, with this message and a path
            // holding just expires_in.
            EXPECT_FALSE(c.seconds);
            EXPECT_STREQ(error.what(), "Expected Int or String convertible to Int");
            EXPECT_EQ(error.codingPath, CodingPath { "expires_in" });
        }
    }
}

TEST(ApigeeTokenDTOTest, RequiredAndOptionalFields)
{
    // refresh_token_expires_in falls back to absent on unconvertible text such as "soon".
    // refresh_token accepts null as absent.
    auto token = ApigeeTokenDTO::decode(json::parse(
        R"({"token_type":"Bearer","access_token":"T","expires_in":60,"refresh_token_expires_in":"soon","refresh_token":null})"));
    EXPECT_EQ(token.access_token, "T");
    EXPECT_FALSE(token.refresh_token_expires_in);
    EXPECT_FALSE(token.refresh_token);
    EXPECT_EQ(
        ApigeeTokenDTO::decode(
            json::parse(R"({"token_type":"B","access_token":"T","expires_in":1,"refresh_token_expires_in":"+9"})"))
            .refresh_token_expires_in,
        9);
    // token_type, access_token and expires_in are required, and a null access_token fails like a
    // missing one. refresh_token of the wrong type fails the whole decode, unlike
    // refresh_token_expires_in.
    for (const char* text : { R"({"access_token":"T","expires_in":60})", R"({"token_type":"Bearer","expires_in":60})",
             R"({"token_type":"Bearer","access_token":"T"})",
             R"({"token_type":"Bearer","access_token":"T","expires_in":60,"refresh_token":5})",
             R"({"token_type":"Bearer","access_token":null,"expires_in":60})" }) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ApigeeTokenDTO::decode(json::parse(text)), DecodingError);
    }
}

} // namespace
} // namespace tolven
