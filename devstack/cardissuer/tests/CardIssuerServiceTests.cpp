/*
 * Runs CardIssuerService on a live HTTPS port and drives it through HttpSession. Each call posts
 * an envelope and pumps the test environment until the answer arrives. One test walks a card
 * through uid, issue, list and SMS verification. Another posts a table of broken envelopes, each
 * made from one good envelope by removing or replacing a single member, and expects 400 with E400.
 * The last sends a deeply nested body and then checks that the server still answers.
 */
#include "devstack/cardissuer/CardIssuerService.h"
#include "devstack/server/testing/RunningService.h"

#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/net/CertificateAuthorities.h"
#include "platform/net/HttpSession.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace devstack {
namespace {

class CardIssuerServiceTest : public ::testing::Test {
protected:
    // Builds an envelope that passes every envelopeProblem check: response null, from "Mobile" and
    // all five header members as strings.
    static nlohmann::json envelope(const std::string& name, nlohmann::json request)
    {
        return { { "body", { { "request", std::move(request) }, { "response", nullptr } } },
            { "header",
                { { "name", name }, { "version", "1.0" }, { "from", "Mobile" },
                    { "request_date", "2024-05-06 13:45:07" }, { "response_date", "" } } } };
    }

    // Returns the HTTP status with the parsed body. The callback is dispatched on the main queue,
    // so runUntil must pump the environment before answer can be read.
    std::pair<int, nlohmann::json> post(const std::string& name, const nlohmann::json& body)
    {
        std::optional<platform::DataResponse<nlohmann::json>> answer;
        session
            .requestWithEncodable(
                server.url("/orvix/sdk/" + name), platform::HttpMethod::post(), body, platform::ParameterEncoder::json)
            ->onJSONResponse(platform::DispatchQueue::main(), [&](const auto& response) { answer = response; });
        EXPECT_TRUE(env.runUntil([&] { return answer.has_value(); }));
        EXPECT_TRUE(answer->result.isSuccess());
        return { answer->response->statusCode, answer->result.isSuccess() ? answer->result.value() : nlohmann::json() };
    }

    // Members are built in declaration order and destroyed in reverse, so the server and session
    // exist only inside the test environment's lifetime.
    platform::TestEnvironment env;
    testing::RunningService<CardIssuerService> server;
    platform::HttpSession session;
};

TEST_F(CardIssuerServiceTest, AnswersTheOperationsOfAWellFormedEnvelope)
{
    auto [status, uid] = post("uidRequest",
        envelope(
            "uidRequest", { { "device_key", "" }, { "device_no", "12345678" }, { "appid", "x" }, { "os_type", 2 } }));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(uid["header"]["result_code"], "0000");
    // The returned uid is the 16-digit card number that every later call sends.
    std::string card = uid["body"]["response"]["uid"];
    EXPECT_EQ(card.size(), 16u);

    post("cardIssue",
        envelope(
            "cardIssue", { { "uid", card }, { "mid", "00000000000000A1" }, { "cu_code", "C1" }, { "appid", "x" } }));
    auto [listStatus, list] = post("cardList", envelope("cardList", { { "uid", card }, { "appid", "x" } }));
    EXPECT_EQ(list["body"]["response"]["cards"].size(), 1u);

    post("smsNumRequest", envelope("smsNumRequest", { { "uid", card }, { "appid", "x" } }));
    // The code is read from the service object, since no message is actually delivered.
    auto code = server->smsCodeFor(card);
    ASSERT_TRUE(code);
    // The wrong code is tried first; a failed verify keeps the stored code, so the right code
    // still succeeds afterwards.
    auto [wrongStatus, wrong]
        = post("smsVerify", envelope("smsVerify", { { "uid", card }, { "sms_no", "000000" }, { "appid", "x" } }));
    EXPECT_EQ(wrong["body"]["response"]["verified"], false);
    auto [rightStatus, right]
        = post("smsVerify", envelope("smsVerify", { { "uid", card }, { "sms_no", *code }, { "appid", "x" } }));
    EXPECT_EQ(right["body"]["response"]["verified"], true);
}

TEST_F(CardIssuerServiceTest, RefusesBadEnvelopesWithA400JsonError)
{
    auto good = envelope("cardList", { { "uid", "1" }, { "appid", "" } });
    struct Case {
        const char* name;
        nlohmann::json body;
    };
    // Removes the pointer's last member from its parent object, so each case breaks exactly one
    // rule.
    auto without = [&](const nlohmann::json::json_pointer& pointer) {
        auto copy = good;
        copy.at(pointer.parent_pointer()).erase(pointer.back());
        return copy;
    };
    // Replaces one member by pointer and leaves the rest of the good envelope valid.
    auto with = [&](const nlohmann::json::json_pointer& pointer, nlohmann::json value) {
        auto copy = good;
        copy[pointer] = std::move(value);
        return copy;
    };
    // Each case should trip a different check in envelopeProblem; "wrong name" sends a cardIssue
    // header to the cardList route.
    const Case cases[] = {
        { "not an object", nlohmann::json::array() },
        { "no header", without("/header"_json_pointer) },
        { "no request_date", without("/header/request_date"_json_pointer) },
        { "wrong name", with("/header/name"_json_pointer, "cardIssue") },
        { "wrong from", with("/header/from"_json_pointer, "Web") },
        { "response not null", with("/body/response"_json_pointer, nlohmann::json::object()) },
        { "uid not text", with("/body/request/uid"_json_pointer, 5) },
        { "no appid", without("/body/request/appid"_json_pointer) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [status, answer] = post("cardList", c.body);
        EXPECT_EQ(status, 400);
        EXPECT_EQ(answer["header"]["result_code"], "E400");
        EXPECT_TRUE(answer["message"].is_string());
    }
}

TEST_F(CardIssuerServiceTest, DeeplyNestedEnvelopeIsRefusedAndTheServerLivesOn)
{
    httplib::Client client(server.url());
    client.set_ca_cert_path(platform::extraCertificateAuthorityFile()->string());
    // 30000 opening then 30000 closing brackets form one nested array as the header, about 60 KB
    // of text.
    std::string deep = R"({"header":)" + std::string(30000, '[') + std::string(30000, ']') + R"(,"body":{}})";
    auto refused = client.Post("/orvix/sdk/cardList", deep, "application/json");
    // ASSERT, because an empty result means no HTTP answer arrived at all and there is no status
    // to read.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);

    // A well-formed request after the nested body shows the service still serves requests.
    auto [status, answer] = post("uidRequest",
        envelope("uidRequest", { { "device_key", "" }, { "device_no", "1" }, { "appid", "x" }, { "os_type", 2 } }));
    EXPECT_EQ(status, 200);
}

} // namespace
} // namespace devstack
