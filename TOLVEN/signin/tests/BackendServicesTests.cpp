/*
 * Sends the backend request builders against the devstack gateway set up by SigninBackendTest.
 * Each builder returns a DataRequest, which run() sends and waits on. The test then reads both the
 * answer and the gateway's request log to check paths, queries, headers and bodies. Order inside a
 * test matters: requests made before loadEmployee carry no user token, and the employee record
 * fetched afterwards supplies the one that later requests send. The photo test downloads into a
 * file and compares its bytes with the devstack's seeded photo. A table test checks how
 * photoDownloadAddress builds the address.
 */
#include "SigninBackendFixture.h"

#include "TOLVEN/signin/BackendServices.h"
#include "TOLVEN/signin/records/APIResponse.h"

#include "devstack/gateway/BackendDirectory.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace tolven {
namespace {

using platform::DispatchQueue;

class BackendServicesTest : public SigninBackendTest {
protected:
    // The handler stores the response into answer on the main queue, and the fixture's await
    // returns it. Because the handler captures answer by reference, run only returns after await.
    platform::DataResponse<std::string> run(const std::shared_ptr<platform::DataRequest>& request)
    {
        std::optional<platform::DataResponse<std::string>> answer;
        request->onDataResponse(DispatchQueue::main(), [&](const auto& response) { answer = response; });
        return await(answer);
    }
};

TEST_F(BackendServicesTest, RequestsAreSentAsTheServerExpectsThem)
{
    signIn();
    URLList urls;
    // Before the employee record the user token is empty.
    auto noticesBefore = run(backend::noticeList(urls));
    auto carsBefore = run(backend::parkingCars(urls, "20190123"));
    auto feesBefore = run(backend::parkingFees(urls, "20190123", 0));
    // The first logged notice request carries the query type=MOBILE.
    auto notices = gatewayRequests(noticePath).at(0);
    EXPECT_EQ(notices.query, "type=MOBILE");
    // The server does not record empty values, so the headers are read from the requests as sent.
    ASSERT_TRUE(noticesBefore.request);
    // The notice list leaves the header out entirely, while cars and fees send it with an empty
    // value.
    EXPECT_FALSE(noticesBefore.request->headers.contains("User-Token"));
    EXPECT_EQ(carsBefore.request->headers.value("User-Token"), "");
    EXPECT_EQ(feesBefore.request->headers.value("User-Token"), "");
    // The devstack's server drops an empty header: the request built tells.
    auto orderBefore = run(backend::feeOrder(urls, nlohmann::json::object()));
    ASSERT_TRUE(orderBefore.request);
    EXPECT_EQ(orderBefore.request->headers.value("User-Token"), std::nullopt);

    loadEmployee();
    auto record = run(backend::employeeRecord(urls, idTokenFor(kimEmail)));
    // The envelope must hold exactly one item, whose userToken is the one the install report below
    // is expected to send.
    auto employee = APIResponse<UserItem>::decode(nlohmann::json::parse(record.result.value()));
    ASSERT_EQ(employee.content.size(), 1u);
    EXPECT_EQ(employee.content[0].userToken, kimUserToken);
    EXPECT_EQ(employee.content[0].employee.emp, "20190123");

    EXPECT_TRUE(run(backend::installReport(urls, kimEmail, "1.2.0")).result.isSuccess());
    EXPECT_EQ(gateway->installedVersion(kimEmail), "1.2.0");
    auto install = gatewayRequests("/etc-tolven-pub/back/auth/mobileid/confirm-install").at(0);
    // The form body percent-encodes '@' in the email as %40.
    EXPECT_EQ(install.body, "email=kim.minsu%40brantwick.com&version=1.2.0");
    EXPECT_EQ(install.header("User-Token"), kimUserToken);

    auto cars = nlohmann::json::parse(run(backend::parkingCars(urls, "20190123")).result.value());
    EXPECT_EQ(cars["content"].size(), 3u);
    // gubun 0 and 1 are expected to map to driverType MEM and PART. The query lists its keys in
    // alphabetical order.
    for (std::int64_t gubun : { 0, 1 }) {
        auto fees = run(backend::parkingFees(urls, "20190123", gubun));
        EXPECT_FALSE(nlohmann::json::parse(fees.result.value())["content"].empty());
        EXPECT_EQ(gatewayRequests("/etc-tolven-pub/back/parking/cost/find").back().query,
            std::string("driverType=") + (gubun ? "PART" : "MEM")
                + "&employeeNumber=20190123&lateType=ALL&parkingLotCode=ALL");
    }

    // The order is sent as the JSON body and compared as a whole with what the gateway logged.
    nlohmann::json order { { "employeeNumber", "20190123" },
        { "costDataList",
            { { { "carNumber", "12가3456" }, { "cost", 50000 }, { "parkingMonth", 5 }, { "parkingYear", 2024 },
                { "parkingCount", 20 }, { "parkingLotCode", "P3" } } } } };
    // content[0] of the answer is the payment form. Its amt is expected to equal the cost of the
    // single order line.
    auto form = nlohmann::json::parse(run(backend::feeOrder(urls, order)).result.value())["content"][0];
    EXPECT_EQ(form["amt"], 50000);
    for (const char* key :
        { "moid", "mid", "buyerName", "buyerTel", "buyerEmail", "vbankExpDate", "encryptData", "goodsCl", "ediDate" })
        EXPECT_TRUE(form.contains(key)) << key;
    auto sentOrder = gatewayRequests("/etc-tolven-pub/back/parking/cost/order-mobile").back();
    EXPECT_EQ(sentOrder.header("Content-Type"), "application/json");
    EXPECT_EQ(nlohmann::json::parse(sentOrder.body), order);
}

TEST_F(BackendServicesTest, ProfilePhotoIsDownloadedAndA401ReachesTheCaller)
{
    signIn();
    loadEmployee();
    // The address combines the gateway's download path with file id "1001".
    auto address = backend::photoDownloadAddress(gateway.url("/etc-tolven-pub/back/common/file/download"), "1001");
    ASSERT_TRUE(address);
    auto destination = env.dataFolder() / "Documents" / "photo" / "kim_minsu.jpg";
    std::optional<platform::DownloadResponse> answer;
    backend::profilePhoto(*address, kimUserToken, idTokenFor(kimEmail), destination)
        ->onDownloadResponse(DispatchQueue::main(), [&](const auto& response) { answer = response; });
    // The download must finish without an error before the file is read back.
    ASSERT_FALSE(await(answer).error);
    std::ifstream file(destination, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    EXPECT_EQ(bytes.str(), devstack::BackendDirectory::seeded().photos.at("1001"));
    auto seen = gatewayRequests("/etc-tolven-pub/back/common/file/download").at(0);
    EXPECT_EQ(seen.header("User-Token"), kimUserToken);
    EXPECT_EQ(seen.header("User-Agent"), "brantwickMcard");
    // login-token is only checked for presence, since its value comes from idTokenFor.
    EXPECT_TRUE(seen.header("login-token"));

    // Without validation a 401 is an ordinary answer: no retry.
    gateway->faults().set("/etc-tolven-pub/back/common/file/download", devstack::EndpointFault::withStatus(401));
    answer.reset();
    // The second call passes no id token and writes to a different file. The 401 comes back as a
    // response with that status, and a request count of 2 shows that each call sent only one
    // request.
    backend::profilePhoto(*address, kimUserToken, std::nullopt, env.dataFolder() / "other.jpg")
        ->onDownloadResponse(DispatchQueue::main(), [&](const auto& response) { answer = response; });
    EXPECT_EQ(await(answer).response->statusCode, 401);
    EXPECT_EQ(gatewayRequests("/etc-tolven-pub/back/common/file/download").size(), 2u);
}

TEST(PhotoDownloadAddressTest, AppendsTheFileIdOnlyWhenNoIdItemIsThere)
{
    struct Case {
        const char* downloadUrl;
        std::optional<std::string> address;
    };
    // Surrounding whitespace is trimmed. id is appended after ? or &, and the address stays
    // unchanged when an id item is already in the query; uid does not count as one. Empty or
    // unparsable text gives nullopt.
    const Case cases[] = {
        { "https://h/file/download", "https://h/file/download?id=77" },
        { "  https://h/file/download?kind=photo \n", "https://h/file/download?kind=photo&id=77" },
        { "https://h/file/download?id=5&kind=photo", "https://h/file/download?id=5&kind=photo" },
        { "https://h/file/download?uid=5", "https://h/file/download?uid=5&id=77" },
        { "", std::nullopt },
        { "not an address", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.downloadUrl);
        EXPECT_EQ(backend::photoDownloadAddress(c.downloadUrl, "77"), c.address);
    }
}

} // namespace
} // namespace tolven
