/*
 * Runs the connection operations against a local card issuer service and checks what reaches the
 * wire: method, path, headers, the pretty-printed envelope, and the "enc" value kept in the
 * library suite. Each test gets a fresh TestEnvironment whose info dictionary points the client at
 * the running service. Some tests swap in scripted services to check an error page, a dead port
 * and a redirect to another host name.
 */
#include "lumitrex/Conn.h"

#include "common/LibrarySuite.h"
#include "crypto/AppIdCipher.h"

#include "devstack/cardissuer/CardIssuerService.h"
#include "devstack/server/testing/RunningService.h"
#include "devstack/server/testing/ScriptedService.h"
#include "platform/foundation/URLComponents.h"
#include "platform/foundation/testing/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace lumitrex {
namespace {

std::string text(const Conn::Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class ConnTest : public ::testing::Test {
protected:
    // The issuer's URL goes into the info dictionary before any call, because connServerUrl reads
    // it on every request.
    ConnTest() { env.setInfoValue("MobileCard Server URL", server.url()); }

    // The envelope of the last request the server received.
    nlohmann::json lastEnvelope() { return nlohmann::json::parse(server.requestLog().last()->body); }

    platform::TestEnvironment env;
    devstack::testing::RunningService<devstack::CardIssuerService> server;
};

TEST_F(ConnTest, UidRequestSendsTheEnvelopeAndKeepsTheAppIdentifier)
{
    env.setInfoValue("MobileCard Token", "T0K3N");
    env.setInfoValue("CFBundleShortVersionString", "2.3.1");
    // An empty device key with an eight-digit number pads the number into the sixteen-character
    // key used for appId below.
    auto answer = nlohmann::json::parse(text(Conn::uidRequest("", "12345678")));
    EXPECT_EQ(answer["header"]["result_code"], "0000");

    auto seen = *server.requestLog().last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/orvix/sdk/uidRequest");
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    EXPECT_EQ(seen.header("User-Agent"), "com.brantwick.tolven.tests");
    // A newline followed by two spaces appears only when the body is dumped with indentation.
    EXPECT_NE(seen.body.find("\n  "), std::string::npos) << "pretty-printed";

    auto envelope = lastEnvelope();
    std::string appId = encryptAppId("T0K3N|com.brantwick.tolven.tests", "1234567800000000");
    EXPECT_EQ(envelope["body"]["request"],
        (nlohmann::json { { "device_key", "" }, { "device_no", "12345678" }, { "appid", appId }, { "os_type", 2 } }));
    EXPECT_TRUE(envelope["body"]["response"].is_null());
    // The request date is compared as exact text, so it depends on the time the test environment
    // reports.
    EXPECT_EQ(envelope["header"],
        (nlohmann::json { { "name", "uidRequest" }, { "version", "2.3.1" }, { "from", "Mobile" },
            { "request_date", "2024-05-06 13:45:07" }, { "response_date", "" } }));
    // The same identifier is kept under "enc", and that stored value is what cardList then sends.
    EXPECT_EQ(librarySuite()->stringForKey("enc"), appId);

    Conn::cardList("1111");
    EXPECT_EQ(lastEnvelope()["body"]["request"]["appid"], appId);
}

TEST_F(ConnTest, AbsentDeviceNumberIsNullAndBothGivenStoreAnEmptyIdentifier)
{
    Conn::uidRequest("abcd", std::nullopt);
    auto request = lastEnvelope()["body"]["request"];
    EXPECT_TRUE(request["device_no"].is_null());
    EXPECT_EQ(request["appid"], encryptAppId("|com.brantwick.tolven.tests", "abcd000000000000"));

    // With both values given the request still goes out, with an empty appid that also replaces
    // the stored one.
    Conn::uidRequest("abcd", "12345678");
    EXPECT_EQ(lastEnvelope()["body"]["request"]["appid"], "");
    EXPECT_EQ(librarySuite()->stringForKey("enc"), "");
}

TEST_F(ConnTest, AStoredValueThatIsNotTextIsNoIdentifier)
{
    // A number or a boolean under "enc" is ignored rather than converted, leaving appid empty.
    for (auto stored : { platform::PlistValue(42), platform::PlistValue(true) }) {
        librarySuite()->setObject("enc", stored);
        Conn::cardList("1111");
        EXPECT_EQ(lastEnvelope()["body"]["request"]["appid"], "");
    }
}

TEST_F(ConnTest, EachOperationSendsItsMembersWithTheStoredIdentifier)
{
    struct Case {
        const char* name;
        std::function<Conn::Bytes()> call;
        nlohmann::json request;
    };
    // No uidRequest runs in this test, so every appid is empty text.
    const Case cases[] = {
        { "cardList", [] { return Conn::cardList("1111"); }, { { "uid", "1111" }, { "appid", "" } } },
        { "cardIssue", [] { return Conn::cardIssue("1111", "M1", "C9"); },
            { { "uid", "1111" }, { "mid", "M1" }, { "cu_code", "C9" }, { "appid", "" } } },
        { "cardValidCheck", [] { return Conn::cardValidCheck("1111"); }, { { "uid", "1111" }, { "appid", "" } } },
        { "smsNumRequest", [] { return Conn::smsNumRequest("1111"); }, { { "uid", "1111" }, { "appid", "" } } },
        { "smsVerify", [] { return Conn::smsVerify("1111", "123456"); },
            { { "uid", "1111" }, { "sms_no", "123456" }, { "appid", "" } } },
        { "acceptTerms", [] { return Conn::acceptTerms("1111"); },
            { { "uid", "1111" }, { "terms_yn", "Y" }, { "privacy_yn", "Y" }, { "appid", "" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsing without exceptions turns an unparsable answer into a discarded value, so the
        // result_code check fails instead of the test aborting.
        auto answer = nlohmann::json::parse(text(c.call()), nullptr, false);
        EXPECT_EQ(answer["header"]["result_code"], "0000");
        auto envelope = lastEnvelope();
        EXPECT_EQ(server.requestLog().last()->path, std::string("/orvix/sdk/") + c.name);
        EXPECT_EQ(envelope["header"]["name"], c.name);
        EXPECT_EQ(envelope["body"]["request"], c.request);
    }
}

TEST_F(ConnTest, ErrorPagesAreReturnedAndNoAnswerIsEmptyBytes)
{
    {
        devstack::testing::RunningService<devstack::testing::ScriptedService> failing;
        failing->reply("POST", "/orvix/sdk/cardList", 500, "{\"error\":\"down\"}");
        // The trailing slash checks that the base URL is trimmed before the path is added.
        env.setInfoValue("MobileCard Server URL", failing.url() + "/");
        // A 500 answer still hands back its body unchanged.
        EXPECT_EQ(text(Conn::cardList("1111")), "{\"error\":\"down\"}");
    }
    // The service above has stopped: nothing listens on its port any more.
    EXPECT_TRUE(Conn::cardList("1111").empty());
}

TEST_F(ConnTest, NoRequestBodyFollowsARedirectToAnotherHost)
{
    // The front answers every operation with a 307 to the card issuer under
    // its other host name, where the body would arrive unchanged.
    devstack::testing::RunningService<devstack::testing::ScriptedService> front;
    auto issuer = platform::URLComponents::parse(server.url());
    ASSERT_TRUE(issuer && issuer->host() == "127.0.0.1" && issuer->port());
    // Same port as the issuer but a different host name, so the redirect would reach the real
    // service if it were followed.
    const std::string otherHost = "https://localhost:" + std::to_string(*issuer->port());
    for (const char* name : { "uidRequest", "cardList", "smsVerify" }) {
        std::string path = std::string("/orvix/sdk/") + name;
        front->on("POST", path, [target = otherHost + path](const httplib::Request&, httplib::Response& response) {
            response.status = 307;
            response.set_header("Location", target);
            response.set_content("moved", "text/plain");
        });
    }
    env.setInfoValue("MobileCard Server URL", front.url());

    struct Case {
        const char* name;
        std::function<Conn::Bytes()> call;
    };
    const Case cases[] = {
        { "uidRequest", [] { return Conn::uidRequest("K3Y", std::nullopt); } },
        { "cardList", [] { return Conn::cardList("1111"); } },
        { "smsVerify", [] { return Conn::smsVerify("1111", "123456"); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto before = front.requestLog().count();
        // The redirect is not followed, so no answer body comes back.
        EXPECT_TRUE(c.call().empty());
        // Exactly one request per operation reaches the front, so nothing is sent again after the
        // 307.
        EXPECT_EQ(front.requestLog().count(), before + 1);
    }
    EXPECT_EQ(server.requestLog().count(), 0u) << "no body reached the other host";
}

} // namespace
} // namespace lumitrex
