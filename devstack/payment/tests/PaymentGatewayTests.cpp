/*
 * Runs the payment gateway and the return host together over HTTPS, each started by
 * RunningService, through clients that verify server certificates against the test authority file.
 * The fixture builds a signed order form whose ReturnUrl points at the return host. It opens card
 * pages and reads the Tid out of their HTML, and it follows a decision's redirect to the return
 * page. The tests cover form checks, a single decision per transaction, one transaction per order,
 * and the bound on kept payments.
 */
#include "devstack/payment/MerchantSignature.h"
#include "devstack/payment/PaymentGateway.h"
#include "devstack/payment/PaymentResultService.h"
#include "devstack/server/testing/RunningService.h"

#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/net/CertificateAuthorities.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace devstack {
namespace {

class PaymentGatewayTest : public ::testing::Test {
protected:
    // EncryptData is computed from the same values that go into the form, so any field changed
    // afterwards breaks the match. StopUrl is a fixed https address.
    httplib::Params orderForm(const PaymentOrderValues& order)
    {
        return { { "PayMethod", "CARD" }, { "GoodsName", "주차권 결제" }, { "Amt", order.amt }, { "Moid", order.moid },
            { "Mid", order.mid }, { "EdiDate", order.ediDate }, { "EncryptData", paymentEncryptData(order) },
            { "ReturnUrl", returnHost.url("/api/result") }, { "StopUrl", "https://tolven.example/stop" } };
    }

    static std::unique_ptr<httplib::SSLClient> clientOf(const std::string& baseUrl)
    {
        auto authority = baseUrl.substr(std::string("https://").size());
        auto colon = authority.rfind(':');
        auto client
            = std::make_unique<httplib::SSLClient>(authority.substr(0, colon), std::stoi(authority.substr(colon + 1)));
        client->set_ca_cert_path(platform::extraCertificateAuthorityFile()->string());
        client->enable_server_certificate_verification(true);
        return client;
    }

    // The card page's transaction id, or the refusal's status.
    std::pair<int, std::string> openCardPage(const httplib::Params& form)
    {
        auto answer = clientOf(gateway.url())->Post(PaymentGateway::cardPagePath, form);
        EXPECT_TRUE(answer);
        if (!answer || answer->status != 200)
            return { answer ? answer->status : 0, "" };
        // 18 is the length of the searched text, and 11 is the Tid's length: "T" plus ten digits.
        auto at = answer->body.find("name=\"Tid\" value=\"");
        EXPECT_NE(at, std::string::npos);
        return { 200, answer->body.substr(at + 18, 11) };
    }

    // Decides the transaction and follows the gateway to the return page.
    std::pair<int, std::string> decide(const std::string& tid, const std::string& decision)
    {
        auto answer
            = clientOf(gateway.url())
                  ->Post(PaymentGateway::decisionPath, httplib::Params { { "Tid", tid }, { "Decision", decision } });
        // A refusal or a missing answer is returned as it is, without following anything.
        if (!answer || answer->status != 303)
            return { answer ? answer->status : 0, "" };
        auto location = answer->get_header_value("Location");
        EXPECT_TRUE(location.starts_with(returnHost.url("/api/result?"))) << location;
        // The Location becomes a path by removing the return host's base URL; that path is then
        // fetched from the return host, which checks the signature.
        auto page = clientOf(returnHost.url())->Get(location.substr(returnHost.url().size()));
        return { page ? page->status : 0, page ? page->body : "" };
    }

    // An https address of `length` bytes.
    static std::string addressOfLength(std::size_t length)
    {
        std::string address = "https://tolven.example/";
        // `length` must be at least the prefix's 23 bytes, and the rest is filled with 'a'.
        // addressOfLength(2049) is one byte over maxAddressBytes.
        return address + std::string(length - address.size(), 'a');
    }

    // The test's order under an order id of its own.
    PaymentOrderValues orderNumbered(const std::string& suffix) const
    {
        // A different Moid makes a different order, and orderForm computes a fresh EncryptData for
        // it.
        auto numbered = order;
        numbered.moid += suffix;
        return numbered;
    }

    platform::TestEnvironment env;
    testing::RunningService<PaymentGateway> gateway;
    testing::RunningService<PaymentResultService> returnHost;
    const PaymentOrderValues order { "15000", "PK202405060001", "tolven001m", "20240506134507" };
};

TEST_F(PaymentGatewayTest, ServesItsScriptAndRefusesFormsThatDoNotMatchTheirOrder)
{
    // The route ignores the query string. The script must hold the card page address in quotes.
    auto script = clientOf(gateway.url())->Get(std::string(PaymentGateway::scriptPath) + "?version=20240506");
    ASSERT_TRUE(script);
    EXPECT_NE(script->body.find("\"" + gateway.url(PaymentGateway::cardPagePath) + "\""), std::string::npos);

    auto [status, tid] = openCardPage(orderForm(order));
    EXPECT_EQ(status, 200);
    // The gateway is fresh, so its first transaction is number 1.
    EXPECT_EQ(tid, "T0000000001");

    struct Case {
        const char* field;
        std::string value;
    };
    const Case tampered[] = {
        { "Amt", "1500" },
        { "Moid", "PK202405060002" },
        { "Mid", "other" },
        { "EdiDate", "20240507134507" },
        { "EncryptData", "" },
        { "Amt", "15,000" },
        { "ReturnUrl", "http://127.0.0.1/api/result" },
        { "StopUrl", "javascript:alert(1)" },
        { "ReturnUrl", addressOfLength(2049) },
        { "StopUrl", addressOfLength(2049) },
    };
    for (const auto& c : tampered) {
        SCOPED_TRACE(std::string(c.field) + "=" + c.value.substr(0, 40));
        // Params is a multimap, so erasing first leaves only the tampered value. The signed fields
        // and the empty EncryptData fail the signature check, "15,000" fails the digit check, the
        // http ReturnUrl and the javascript: StopUrl fail the address checks, and the 2049-byte
        // addresses fail the length limit.
        auto form = orderForm(order);
        form.erase(c.field);
        form.emplace(c.field, c.value);
        EXPECT_EQ(openCardPage(form).first, 400);
    }
    // Only the untampered form opened a transaction.
    EXPECT_EQ(gateway->payments().size(), 1u);

    // Order ids are signed, so these forms match their order and are refused for their length alone.
    struct Sized {
        std::size_t moid;
        std::size_t mid;
        int status;
    };
    // The limits are inclusive: 65 bytes is refused and 64 is accepted.
    const Sized sizes[] = { { 65, 10, 400 }, { 14, 65, 400 }, { 64, 64, 200 } };
    for (const auto& c : sizes) {
        SCOPED_TRACE("Moid " + std::to_string(c.moid) + " bytes, Mid " + std::to_string(c.mid) + " bytes");
        auto sized = order;
        sized.moid = std::string(c.moid, '7');
        sized.mid = std::string(c.mid, 'm');
        EXPECT_EQ(openCardPage(orderForm(sized)).first, c.status);
    }
    // A new order id, so the form opens its own transaction; 2048-byte addresses are exactly at
    // the limit.
    auto longest = orderForm(orderNumbered("-longest"));
    longest.erase("ReturnUrl");
    longest.emplace("ReturnUrl", addressOfLength(2048));
    longest.erase("StopUrl");
    longest.emplace("StopUrl", addressOfLength(2048));
    EXPECT_EQ(openCardPage(longest).first, 200);
}

TEST_F(PaymentGatewayTest, DecisionsReachTheReturnPageSignedAndOnlyOnce)
{
    struct Case {
        const char* decision;
        const char* resultMessage;
        const char* message;
    };
    const Case cases[] = {
        { "pay", "SUCCESS", "정상 승인되었습니다." },
        { "fail", "FAIL", "카드 승인이 거절되었습니다." },
        { "failSilently", "FAIL", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.decision);
        // Each decision uses its own order id, since a decided order cannot be opened again.
        auto tid = openCardPage(orderForm(orderNumbered(c.decision))).second;
        auto [status, body] = decide(tid, c.decision);
        ASSERT_EQ(status, 200);
        auto result = nlohmann::json::parse(body);
        EXPECT_EQ(result["resultMessage"], c.resultMessage);
        EXPECT_EQ(result["message"], c.message);
        EXPECT_EQ(decide(tid, "pay").first, 400) << "a transaction is decided once";
    }
    auto payments = gateway->payments();
    // Payments are oldest first, in case order: pay, then fail, then failSilently.
    ASSERT_EQ(payments.size(), 3u);
    EXPECT_EQ(payments[0].outcome, PaymentGateway::Outcome::approved);
    EXPECT_EQ(payments[0].amt, "15000");
    EXPECT_EQ(payments[1].outcome, PaymentGateway::Outcome::declined);

    // A result whose code was changed on the way is not believed.
    auto forged = clientOf(returnHost.url())
                      ->Get("/api/result?Tid=T1&ResultCode=3001&ResultMsg=&Amt=15000&Moid=x&Signature=00");
    ASSERT_TRUE(forged);
    EXPECT_EQ(nlohmann::json::parse(forged->body)["resultMessage"], "FAIL");

    returnHost->setAnswersUnreadable(true);
    // The gateway still redirects; only the return page's body is not JSON.
    auto [status, body] = decide(openCardPage(orderForm(orderNumbered("unreadable"))).second, "pay");
    EXPECT_EQ(status, 200);
    // Parsing with exceptions turned off yields a discarded value instead of throwing.
    EXPECT_TRUE(nlohmann::json::parse(body, nullptr, false).is_discarded());
}

TEST_F(PaymentGatewayTest, AnOrderOpensOneTransactionAndIsDecidedOnce)
{
    // The form sent again while its card page is open (a reload) shows the same transaction.
    auto first = openCardPage(orderForm(order));
    ASSERT_EQ(first.first, 200);
    // Same status and same Tid, and no second payment.
    EXPECT_EQ(openCardPage(orderForm(order)), first);
    EXPECT_EQ(gateway->payments().size(), 1u);

    EXPECT_EQ(decide(first.second, "pay").first, 200);
    // After the decision, the same form is refused.
    EXPECT_EQ(openCardPage(orderForm(order)).first, 400);

    // A declined order is over as well: the next try is a new order.
    auto other = orderNumbered("-2");
    auto declined = openCardPage(orderForm(other));
    EXPECT_EQ(decide(declined.second, "fail").first, 200);
    EXPECT_EQ(openCardPage(orderForm(other)).first, 400);
    // The same order id under another merchant is another order.
    other.mid = "tolven002m";
    // orders_ is keyed on (Mid, Moid), so a new Mid with the same Moid opens a new transaction.
    EXPECT_EQ(openCardPage(orderForm(other)).first, 200);

    auto payments = gateway->payments();
    ASSERT_EQ(payments.size(), 3u);
    EXPECT_EQ(payments[0].outcome, PaymentGateway::Outcome::approved);
    EXPECT_EQ(payments[1].outcome, PaymentGateway::Outcome::declined);
}

TEST_F(PaymentGatewayTest, OnlyTheNewestPaymentsAreKept)
{
    // Capacity 2 with three orders: the first transaction, T0000000001, is dropped.
    testing::RunningService<PaymentGateway> keepingTwo(2);
    for (const char* suffix : { "-1", "-2", "-3" }) {
        auto answer = clientOf(keepingTwo.url())->Post(PaymentGateway::cardPagePath, orderForm(orderNumbered(suffix)));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
    }
    auto payments = keepingTwo->payments();
    ASSERT_EQ(payments.size(), 2u);
    EXPECT_EQ(payments[0].moid, order.moid + "-2");
    EXPECT_EQ(payments[1].moid, order.moid + "-3");

    // A kept transaction is decided; the one that was let go can no longer be.
    auto kept = clientOf(keepingTwo.url())
                    ->Post(PaymentGateway::decisionPath,
                        httplib::Params { { "Tid", payments[0].tid }, { "Decision", "pay" } });
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->status, 303);
    // The dropped transaction's Tid is no longer known to decide, so it gets 400.
    auto first
        = clientOf(keepingTwo.url())
              ->Post(PaymentGateway::decisionPath, httplib::Params { { "Tid", "T0000000001" }, { "Decision", "pay" } });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 400);

    // Its order is still remembered: the form sent again opens no second transaction.
    auto again = clientOf(keepingTwo.url())->Post(PaymentGateway::cardPagePath, orderForm(orderNumbered("-1")));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 400);
    EXPECT_EQ(keepingTwo->payments().size(), 2u);
    EXPECT_EQ(keepingTwo->payments()[0].moid, order.moid + "-2");
}

} // namespace
} // namespace devstack
