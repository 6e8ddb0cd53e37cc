/*
 * Runs an identity provider and an API gateway over HTTPS on a manual clock, and drives the
 * gateway the way the application would: the ID-token exchange, Bearer checks and revocation, the
 * employee record and photo, switched-on faults, and the fee order's checks and bookkeeping.
 * Helpers mint ID tokens, trade them for gateway tokens and send authorized requests. Tests that
 * need different options start a second gateway next to the fixture's one and pass its URL to the
 * helpers.
 */
#include "devstack/gateway/ApiGateway.h"
#include "devstack/payment/MerchantSignature.h"

#include "devstack/server/testing/RunningService.h"
#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/net/CertificateAuthorities.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <set>

namespace devstack {
namespace {

using nlohmann::json;
using std::chrono::seconds;

// One fee row as the application orders it.
json feeRow(const char* car, int month, json cost)
{
    // Only the car, the month and the cost vary; the year, count and lot are fixed. The cost is
    // JSON, so a test can send text or a 64-bit extreme.
    return json { { "carNumber", car }, { "cost", std::move(cost) }, { "parkingMonth", month }, { "parkingYear", 2024 },
        { "parkingCount", 12 }, { "parkingLotCode", "P1" } };
}

class ApiGatewayTest : public ::testing::Test {
protected:
    ApiGatewayOptions options()
    {
        ApiGatewayOptions options;
        // The gateway and the minted ID tokens both read this manual clock, so fastForwardBy ages
        // both kinds of token together.
        options.now = [this] { return env.manualClock().now(); };
        // Dereferences the identity member, which is why it is declared before the gateway.
        options.verifyIdToken = ApiGateway::verifierFor(*identity);
        return options;
    }

    // A client of the fixture's gateway, or of the one at `baseUrl`.
    httplib::Client client(const std::string& baseUrl = "")
    {
        httplib::Client client(baseUrl.empty() ? gateway.url() : baseUrl);
        // The services present certificates from the test's extra authority file, so the client
        // trusts that file and verifies the server against it.
        client.set_ca_cert_path(platform::extraCertificateAuthorityFile()->string());
        client.enable_server_certificate_verification(true);
        return client;
    }

    std::string idToken(const std::string& email, seconds lifetime = seconds(3600),
        const std::string& audience = IdentityProvider::defaultClientId)
    {
        // iat and exp are whole seconds on the manual clock, so a lifetime of 30 expires exactly
        // 30 seconds after now.
        auto now = std::chrono::duration_cast<seconds>(env.manualClock().now().time_since_epoch()).count();
        return identity->signer().sign(json { { "iss", identity->issuer() }, { "aud", audience }, { "email", email },
            { "iat", now }, { "exp", now + lifetime.count() } });
    }

    httplib::Result exchange(const std::string& token,
        const std::string& basic = "MG9hMWJyYW50d2lja3RvbHZlbjE6MG9hMWJyYW50d2lja3RvbHZlbjE=",
        const std::string& baseUrl = "")
    {
        // A form-encoded grant with the client's Basic credential. The default credential is the
        // one the gateway accepts, as the tests' 200 answers show.
        return client(baseUrl).Post("/oauth2/v1/token", httplib::Headers { { "Authorization", "Basic " + basic } },
            httplib::Params { { "grant_type", "okta_id_token" }, { "okta_id_token", token } });
    }

    std::string gatewayToken(const std::string& email, const std::string& baseUrl = "")
    {
        auto answer = exchange(idToken(email), "MG9hMWJyYW50d2lja3RvbHZlbjE6MG9hMWJyYW50d2lja3RvbHZlbjE=", baseUrl);
        // EXPECT rather than ASSERT, because gtest's fatal assertions work only in functions that
        // return void.
        EXPECT_EQ(answer->status, 200) << answer->body;
        return json::parse(answer->body)["access_token"];
    }

    httplib::Result get(const std::string& path, const std::string& token, httplib::Headers headers = {})
    {
        headers.emplace("Authorization", "Bearer " + token);
        // Prefixes the base path, so tests pass paths that start at "/back".
        return client().Get(std::string(ApiGateway::basePath) + path, headers);
    }

    httplib::Result order(const std::string& token, const std::vector<json>& rows,
        const std::string& employeeNumber = "20190123", const std::string& baseUrl = "")
    {
        // The employee number travels in the body, so tests can change it to order for someone
        // else.
        json body { { "employeeNumber", employeeNumber }, { "costDataList", rows } };
        return client(baseUrl).Post(std::string(ApiGateway::basePath) + "/back/parking/cost/order-mobile",
            httplib::Headers { { "Authorization", "Bearer " + token } }, body.dump(), "application/json");
    }

    platform::TestEnvironment env;
    testing::RunningService<IdentityProvider> identity;
    // Members are built in declaration order, so env and identity exist before options() reads the
    // clock and the provider.
    testing::RunningService<ApiGateway> gateway { options() };
};

TEST_F(ApiGatewayTest, ExchangesOnlyUnexpiredIdTokensOfTheIdentityProviderForTheClient)
{
    auto answer = exchange(idToken("kim.minsu@brantwick.com"));
    ASSERT_EQ(answer->status, 200);
    auto token = json::parse(answer->body);
    EXPECT_EQ(token["token_type"], "Bearer");
    // The default one-hour lifetime shows up as expires_in.
    EXPECT_EQ(token["expires_in"], 3600);

    TokenSigner stranger;
    struct Case {
        const char* name;
        httplib::Result answer;
        int status;
    };
    // Minted before the clock moves, with exp at now plus 30. After the 30-second jump the
    // gateway's now equals exp, so the token counts as expired.
    const std::string expired = idToken("kim.minsu@brantwick.com", seconds(30));
    env.fastForwardBy(seconds(30));
    // Each exchange runs as its case is built, in this order and after the jump. The other ID
    // tokens are minted after the jump, so they are still live.
    Case cases[] = {
        { "expired by the gateway's clock", exchange(expired), 400 },
        { "another client's token", exchange(idToken("kim.minsu@brantwick.com", seconds(3600), "other-client")), 400 },
        { "not signed by the provider",
            exchange(stranger.sign(
                json { { "aud", IdentityProvider::defaultClientId }, { "email", "x@y" }, { "exp", 4102444800 } })),
            400 },
        { "not a token", exchange("garbage"), 400 },
        { "wrong client credential", exchange(idToken("kim.minsu@brantwick.com"), "b3WvYRW7w4IuGJV="), 401 },
        // Beyond the year 2262, where nanoseconds since 1970 no longer fit 64 bits.
        { "expiring in the year 3270", exchange(idToken("kim.minsu@brantwick.com", seconds(41021444800 - 1714970000))),
            200 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.answer->status, c.status) << c.answer->body;
    }
    // Only the first exchange and the far-future one were granted; none of the refused cases
    // issued a token.
    EXPECT_EQ(gateway->tokens().issuedCount(), 2u);
}

TEST_F(ApiGatewayTest, BackendCallsNeedAKnownLiveToken)
{
    auto token = gatewayToken("kim.minsu@brantwick.com");
    EXPECT_EQ(get("/back/hr/notice/list?type=MOBILE", token)->status, 200);
    EXPECT_EQ(get("/back/hr/notice/list?type=MOBILE", "unknown")->status, 401);
    // A request with no Authorization header is also 401.
    EXPECT_EQ(client().Get(std::string(ApiGateway::basePath) + "/back/hr/notice/list")->status, 401);

    // Each grant keeps the expiry it got at issue, so the earlier token keeps its hour. That is
    // why the revocation check below depends on revocation alone.
    gateway->setTokenLifetime(seconds(30));
    auto shortLived = gatewayToken("kim.minsu@brantwick.com");
    env.fastForwardBy(seconds(29));
    EXPECT_EQ(get("/back/hr/notice/list", shortLived)->status, 200);
    env.fastForwardBy(seconds(1));
    // At 30 seconds now equals the expiry, which the store treats as expired.
    EXPECT_EQ(get("/back/hr/notice/list", shortLived)->status, 401);

    // Revocation authenticates with the token being revoked, sent as the Bearer.
    auto revoked = client().Post("/oauth2/v1/revoketoken", httplib::Headers { { "Authorization", "Bearer " + token } },
        httplib::Params { { "client_id", IdentityProvider::defaultClientId }, { "grant_type", "revoke_token" } });
    EXPECT_EQ(revoked->status, 200);
    EXPECT_EQ(get("/back/hr/notice/list", token)->status, 401);
}

// The handlers that answer for the token's employee take the holder the
// Bearer check found: a token that expires between two looks at the clock
// would otherwise pass the check and be refused as someone else's.
TEST_F(ApiGatewayTest, ATokenIsCheckedOnceForEachRequest)
{
    // Each read of this clock is a second later than the one before.
    auto reads = std::make_shared<std::atomic<int>>(0);
    auto options = this->options();
    // Each call reads the counter and then increments it, so every read of the clock lands one
    // second after the one before. All copies of the lambda share the atomic through the
    // shared_ptr, and it is safe across server threads.
    options.now = [this, reads] { return env.manualClock().now() + seconds((*reads)++); };
    // Issued at the exchange's read; live at the check's, one second later.
    options.tokenLifetime = seconds(2);
    testing::RunningService<ApiGateway> ticking { options };

    const std::string query = "?employeeNumber=20190123&parkingLotCode=ALL";
    for (const char* path : { "/back/parking/parking/find-by-employee-number", "/back/parking/cost/find" }) {
        SCOPED_TRACE(path);
        // Each request's clock reads push time past the previous token's expiry, so every path
        // gets a fresh token.
        auto token = gatewayToken("kim.minsu@brantwick.com", ticking.url());
        auto answer = client(ticking.url())
                          .Get(std::string(ApiGateway::basePath) + path + query,
                              httplib::Headers { { "Authorization", "Bearer " + token } });
        EXPECT_EQ(answer->status, 200) << answer->body;
    }
    auto token = gatewayToken("kim.minsu@brantwick.com", ticking.url());
    // The fee order takes the holder from the same single check, so it too gets a fresh token.
    auto answer = order(token, { feeRow("34나5678", 4, 30000) }, "20190123", ticking.url());
    EXPECT_EQ(answer->status, 200) << answer->body;
}

TEST_F(ApiGatewayTest, ADeviceKeyThatIsNotUtf8IsRefusedAndTheStoredOneIsStillAnswered)
{
    auto token = gatewayToken("kim.minsu@brantwick.com");
    auto setKey = [&](const std::string& key) {
        return client().Post(std::string(ApiGateway::basePath) + "/back/auth/mobileid/set-key",
            httplib::Headers { { "Authorization", "Bearer " + token }, { "User-Token", "UT-kim-minsu-7f3a9c" } },
            httplib::Params { { "refreshToken", key } });
    };
    EXPECT_EQ(setKey("rt-1")->status, 200);
    // A lone 0xFF byte never occurs in valid UTF-8.
    auto refused = setKey("rt-\xFF");
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(json::parse(refused->body)["error"], "invalid_request");

    auto key = client().Post(std::string(ApiGateway::basePath) + "/back/auth/mobileid/get-key",
        httplib::Headers { { "Authorization", "Bearer " + token }, { "User-Token", "UT-kim-minsu-7f3a9c" } }, "",
        "application/x-www-form-urlencoded");
    ASSERT_EQ(key->status, 200);
    // Answers a one-element array with the last accepted key; the refused key did not replace it.
    EXPECT_EQ(json::parse(key->body)["content"], json::array({ "rt-1" }));
}

TEST_F(ApiGatewayTest, EmployeeRecordFollowsTheLoginTokensEmail)
{
    auto token = gatewayToken("kim.minsu@brantwick.com");
    // The gateway token is the employee's, but the record follows the login-token header's e-mail,
    // which here is the partner's.
    auto record = get(
        "/back/hr/employee/login-user-info", token, { { "login-token", idToken("lee.jiwoo@skyline-air.co.kr") } });
    ASSERT_EQ(record->status, 200);
    // The partner's record is flat, so emp and userToken sit directly on the content item.
    auto item = json::parse(record->body)["content"][0];
    EXPECT_EQ(item["emp"], "70020417");
    EXPECT_EQ(item["userToken"], "UT-lee-jiwoo-41b2d8");

    auto employee = json::parse(
        get("/back/hr/employee/login-user-info", token, { { "login-token", idToken("kim.minsu@brantwick.com") } })
            ->body);
    // The employee's record is nested, so the photo entry sits under employeeLoginInfo. Its
    // "{gateway}" placeholder is replaced by this gateway's URL.
    std::string address = employee["content"][0]["employeeLoginInfo"]["mobileId"]["image"][0]["downloadUrl"];
    EXPECT_EQ(address, gateway.url("/etc-tolven-pub/back/common/file/download"));

    // A valid ID token for an e-mail the directory lacks gets 403, while a missing login-token
    // header gets 401.
    EXPECT_EQ(
        get("/back/hr/employee/login-user-info", token, { { "login-token", idToken("park.unassigned@brantwick.com") } })
            ->status,
        403);
    EXPECT_EQ(get("/back/hr/employee/login-user-info", token)->status, 401);
}

TEST_F(ApiGatewayTest, PhotoIsAJpegAndFaultsCanBeSwitchedOn)
{
    auto token = gatewayToken("kim.minsu@brantwick.com");
    auto photo = get("/back/common/file/download?id=1001", token);
    ASSERT_EQ(photo->status, 200);
    EXPECT_EQ(photo->get_header_value("Content-Type"), "image/jpeg");
    // seeded() takes the photo from the same in-process portrait cache, so the bytes match
    // exactly.
    EXPECT_EQ(photo->body, BackendDirectory::seeded().photos.at("1001"));
    // JPEG data starts with the start-of-image marker FF D8 and ends with the end-of-image marker
    // FF D9.
    EXPECT_EQ(photo->body.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(photo->body.substr(photo->body.size() - 2), "\xFF\xD9");

    // Faults are keyed by the full path without the query. With times 1, the fault answers one
    // request with 500 and then switches itself off.
    gateway->faults().set("/etc-tolven-pub/back/hr/notice/list", EndpointFault::withStatus(500, 1));
    EXPECT_EQ(get("/back/hr/notice/list?type=MOBILE", token)->status, 500);
    EXPECT_EQ(get("/back/hr/notice/list?type=MOBILE", token)->status, 200);
    // notJson has no count, so this fault stays on for every later request in the test.
    gateway->faults().set("/etc-tolven-pub/back/hr/notice/list", EndpointFault::notJson());
    EXPECT_EQ(get("/back/hr/notice/list?type=MOBILE", token)->body, "<html>maintenance</html>");
}

TEST_F(ApiGatewayTest, FeeOrderChargesTheBackendsOwnFeesOfTheTokensEmployeeOnce)
{
    auto kim = gatewayToken("kim.minsu@brantwick.com");
    auto accepted = order(kim, { feeRow("34나5678", 4, 30000), feeRow("34나5678", 5, 32500) });
    ASSERT_EQ(accepted->status, 200) << accepted->body;
    // 62500 is 30000 plus 32500, the backend's month-4 and month-5 fees for that car.
    EXPECT_EQ(json::parse(accepted->body)["content"][0]["amt"], 62500);

    auto monthAsText = feeRow("34나5678", 4, 30000);
    monthAsText["parkingMonth"] = "4";
    struct Case {
        const char* name;
        std::vector<json> rows;
        int status;
        const char* employeeNumber = "20190123";
    };
    // Each case is sent with the same token, and none is kept. A cost of 1 or 30001 against the
    // backend's 30000 gives 400. The number 0 never matches the fee kept as text "18000", so that
    // case is 400 too. The month sent as text "4" finds no fee and gives 403.
    const Case refused[] = {
        { "a cost below the backend's fee", { feeRow("34나5678", 4, 1) }, 400 },
        { "a cost above the backend's fee", { feeRow("34나5678", 4, 30001) }, 400 },
        { "the same month twice",
            { feeRow("34나5678", 4, 30000), feeRow("34나5678", 5, 32500), feeRow("34나5678", 4, 30000) }, 400 },
        { "another employee's car", { feeRow("56다7890", 5, 40000) }, 403 },
        { "for another employee", { feeRow("56다7890", 5, 40000) }, 403, "70020417" },
        { "a month without a fee", { feeRow("34나5678", 6, 30000) }, 403 },
        { "a fee the backend keeps as text", { feeRow("78라9012", 4, 0) }, 400 },
        { "a month as text", { monthAsText }, 403 },
        { "a row that is no object", { "34나5678" }, 400 },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        auto answer = order(kim, c.rows, c.employeeNumber);
        EXPECT_EQ(answer->status, c.status) << answer->body;
    }
    // A signed-in user the backend has no record of orders nothing.
    EXPECT_EQ(order(gatewayToken("park.unassigned@brantwick.com"), { feeRow("34나5678", 4, 30000) })->status, 403);

    // The backend remembers the orders it took, each under an order id of its own.
    EXPECT_EQ(order(kim, { feeRow("34나5678", 4, 30000) })->status, 200);
    // Two orders were kept: the first accepted order and this last one. The refused orders left
    // nothing.
    auto taken = gateway->feeOrders();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].order["costDataList"].size(), 2u);
    EXPECT_EQ(taken[0].form, json::parse(accepted->body)["content"][0]);
    EXPECT_NE(taken[0].form["moid"], taken[1].form["moid"]);
    // The payment gateway accepts the form the order answers with.
    const auto& form = taken[0].form;
    // The encrypted field covers the total as text, the order id, the merchant id and the EDI
    // date, in that order.
    EXPECT_EQ(form["encryptData"], paymentEncryptData({ "62500", form["moid"], form["mid"], form["ediDate"] }));
}

TEST_F(ApiGatewayTest, FeeOrderRefusesTotalsThatDoNotFitTheAmount)
{
    auto options = this->options();
    // Read from the options' own directory, so the test uses whatever the first seeded car is.
    auto car = options.directory.employees.at(0).cars.at(0)["carNumber"].get<std::string>();
    auto record = [&](int month, std::int64_t cost) {
        return json { { "carNumber", car }, { "parkingYear", 2024 }, { "parkingMonth", month }, { "cost", cost } };
    };
    // Replacing the fees on this copy of the options leaves the fixture's gateway untouched.
    options.directory.fees = { record(4, INT64_MAX), record(5, 1) };
    testing::RunningService<ApiGateway> dear { options };
    auto token = gatewayToken("kim.minsu@brantwick.com", dear.url());
    // A single INT64_MAX row fits the amount.
    EXPECT_EQ(order(token, { feeRow(car.c_str(), 4, INT64_MAX) }, "20190123", dear.url())->status, 200);
    // The rows come in the order 1 then INT64_MAX, so the total would pass INT64_MAX by one. The
    // gateway answers 400 instead of letting the sum wrap.
    EXPECT_EQ(
        order(token, { feeRow(car.c_str(), 5, 1), feeRow(car.c_str(), 4, INT64_MAX) }, "20190123", dear.url())->status,
        400);
}

TEST_F(ApiGatewayTest, CarsAndFeesAreAnsweredOnlyForTheTokensEmployee)
{
    auto kim = gatewayToken("kim.minsu@brantwick.com");
    for (const char* path : { "/back/parking/parking/find-by-employee-number", "/back/parking/cost/find" }) {
        SCOPED_TRACE(path);
        // Lot code ALL asks for every lot of the employee.
        auto own = get(std::string(path) + "?employeeNumber=20190123&parkingLotCode=ALL", kim);
        ASSERT_EQ(own->status, 200);
        EXPECT_FALSE(json::parse(own->body)["content"].empty());
        // Another employee's number is refused with 403, and so is a request with no employee
        // number.
        EXPECT_EQ(get(std::string(path) + "?employeeNumber=70020417&parkingLotCode=ALL", kim)->status, 403);
        EXPECT_EQ(get(std::string(path) + "?parkingLotCode=ALL", kim)->status, 403);
    }
}

TEST_F(ApiGatewayTest, KeepsTheNewestFeeOrdersAndTheInstallsOfItsEmployeesOnly)
{
    auto token = gatewayToken("kim.minsu@brantwick.com");
    auto session = client();
    httplib::Headers bearer { { "Authorization", "Bearer " + token } };
    json lastForm;
    // Places three more orders than the bound, so the three oldest must have been dropped.
    for (std::size_t count = 0; count < ApiGateway::keptFeeOrders + 3; ++count) {
        auto answer = order(token, { feeRow("34나5678", 4, 30000) });
        ASSERT_EQ(answer->status, 200) << answer->body;
        lastForm = json::parse(answer->body)["content"][0];
    }
    auto taken = gateway->feeOrders();
    ASSERT_EQ(taken.size(), ApiGateway::keptFeeOrders);
    // The newest order is kept last.
    EXPECT_EQ(taken.back().form, lastForm);
    std::set<std::string> moids;
    for (const auto& order : taken)
        moids.insert(order.form["moid"].get<std::string>());
    EXPECT_EQ(moids.size(), taken.size()) << "order ids stay unique past the bound";

    auto report = [&](const std::string& email, const std::string& version) {
        return session.Post(std::string(ApiGateway::basePath) + "/back/auth/mobileid/confirm-install", bearer,
            httplib::Params { { "email", email }, { "version", version } });
    };
    EXPECT_EQ(report("kim.minsu@brantwick.com", "1.2.0")->status, 200);
    // A version one byte over maxVersionBytes is refused, and the stored "1.2.0" survives the
    // refusal.
    EXPECT_EQ(report("kim.minsu@brantwick.com", std::string(ApiGateway::maxVersionBytes + 1, '9'))->status, 400);
    EXPECT_EQ(gateway->installedVersion("kim.minsu@brantwick.com"), "1.2.0");
    // Reports for e-mails the directory lacks are answered 200, but nothing is stored for them.
    for (int count = 0; count < 3; ++count)
        EXPECT_EQ(report("nobody" + std::to_string(count) + "@example.com", "1.0.0")->status, 200);
    EXPECT_EQ(gateway->installedVersion("nobody0@example.com"), std::nullopt);
}

} // namespace
} // namespace devstack
