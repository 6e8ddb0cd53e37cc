#include "ParkingFixture.h"

#include "platform/ui/Animation.h"

#include <nlohmann/json.hpp>

using namespace tolven;
using namespace tolven::testing;
using namespace platform::ui;

namespace {

using nlohmann::json;

// Months 1 to `count` of the first car, month m costing m thousand won.
std::string monthsOfFirstCar(int count)
{
    std::vector<json> rows;
    for (int month = 1; month <= count; ++month)
        rows.push_back(feeRow(kFirstCar, 1000 * month, month));
    return feeAnswer(rows);
}

class ParkingOrderTest : public ParkingTest {
protected:
    // Taps the pay button and lets the order's answer land.
    void tapPay()
    {
        ASSERT_TRUE(driver.tap(driver.find("pay_button")));
        settle();
        env.runUntilIdle();
    }

    // Moves the virtual clock on to `localTime` in Seoul.
    void stepTo(const std::string& localTime)
    {
        auto target = seoulTime(localTime);
        ASSERT_GE(target, env.manualClock().now());
        env.fastForwardBy(target - env.manualClock().now());
    }

    std::shared_ptr<ParkingController> screen;
};

TEST_F(ParkingOrderTest, OrderListsTheCheckedMonthsInTableOrderAndHandsTheFormToThePage)
{
    answer(kFeesPath, monthsOfFirstCar(3));
    screen = openParking();
    ASSERT_TRUE(tapRowBox(*screen, 2));
    ASSERT_TRUE(tapRowBox(*screen, 0));
    tapPay();

    auto taken = gateway->feeOrders();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].order, json::parse(R"({"employeeNumber": "20190123", "costDataList": [
        {"carNumber": "12가3456", "cost": 1000, "parkingMonth": 1, "parkingYear": 2024, "parkingCount": 1, "parkingLotCode": "P3"},
        {"carNumber": "12가3456", "cost": 3000, "parkingMonth": 3, "parkingYear": 2024, "parkingCount": 3, "parkingLotCode": "P3"}]})"));
    auto sent = requests(kOrderPath).at(0);
    std::vector<std::string> names;
    for (const auto& [name, value] : sent.headers) {
        if (name == "Content-Type" || name == "User-Agent" || name == "User-Token")
            names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string> { "Content-Type", "User-Agent", "User-Token" }));
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("User-Token"), kKimUserToken);

    // What was sent is logged, its secrets masked.
    EXPECT_TRUE(consoleHas(gateway.url(kOrderPath)));
    EXPECT_TRUE(consoleHas(json(ParkingFeeRequest { kKimNumber, makeCostDataList({ 0, 2 }, screen->cost_list) }).dump()));
    auto headers = std::find_if(console.begin(), console.end(), [](const auto& line) { return line.starts_with("Content-Type: "); });
    ASSERT_NE(headers, console.end());
    EXPECT_NE(headers->find("\nUser-Agent: brantwickMcard\nUser-Token: UT-k…\nAuthorization: Bearer "), std::string::npos) << *headers;
    for (const auto& line : console)
        EXPECT_EQ(line.find(kKimUserToken), std::string::npos) << line;

    // The page holds the backend's form, laid over the screen.
    ASSERT_TRUE(screen->payWebView);
    EXPECT_EQ(screen->view()->subviews().back(), screen->payWebView);
    EXPECT_FALSE(screen->payWebView->isHidden());
    const auto& form = taken[0].form;
    for (const char* key : { "moid", "mid", "buyerName", "buyerEmail", "encryptData", "ediDate" })
        EXPECT_NE(paymentPage(*screen).find("value=\"" + form[key].get<std::string>() + "\""), std::string::npos) << key;
    EXPECT_NE(paymentPage(*screen).find("name=\"Amt\" value=\"4000\""), std::string::npos);
    // Its signature is in the page, and never whole in the console.
    for (const auto& line : console)
        EXPECT_EQ(line.find(form["encryptData"].get<std::string>()), std::string::npos) << line;
    // The selection stays for the payment.
    EXPECT_EQ(screen->selectedRows, (std::set<std::int64_t> { 0, 2 }));
}

TEST_F(ParkingOrderTest, PageWaitsALittleWhileTheApplicationIsNotActive)
{
    screen = openParking();
    ASSERT_TRUE(tapRowBox(*screen, 0));
    driver.resignActive();
    tapPay();
    EXPECT_FALSE(screen->payWebView);
    env.fastForwardBy(ParkingController::inactivePageDelay - std::chrono::milliseconds(1));
    EXPECT_FALSE(screen->payWebView);
    env.fastForwardBy(std::chrono::milliseconds(1));
    EXPECT_TRUE(screen->payWebView);
}

TEST_F(ParkingOrderTest, AnswersWithoutAnOrderObjectShowNothing)
{
    screen = openParking();
    ASSERT_TRUE(tapRowBox(*screen, 1));
    for (const char* body : { R"({"content": []})", R"({"content": [{"moid": "M1"}, "x"]})", R"([{"moid": "M1"}])", R"({"content": null})",
             R"("text")" }) {
        SCOPED_TRACE(body);
        answer(kOrderPath, body);
        tapPay();
        env.fastForwardBy(presentationAnimationDuration);
        EXPECT_FALSE(screen->payWebView);
        EXPECT_FALSE(alert());
        EXPECT_EQ(screen->selectedRows, (std::set<std::int64_t> { 1 }));
    }
    EXPECT_TRUE(consoleHas(R"({"content":[{"moid":"M1"},"x"]})"));

    answer(kOrderPath, R"({"content": [{"moid": "first", "amt": 15000}, {"moid": "second"}]})");
    tapPay();
    ASSERT_TRUE(screen->payWebView);
    EXPECT_NE(paymentPage(*screen).find("value=\"first\""), std::string::npos);
    EXPECT_EQ(paymentPage(*screen).find("second"), std::string::npos);
    EXPECT_NE(paymentPage(*screen).find("name=\"VbankExpDate\" value=\"\""), std::string::npos);
}

TEST_F(ParkingOrderTest, FailedOrderStartsTheScreenOverAndAFailedFeeLoadKeepsTheRows)
{
    screen = openParking();
    auto before = shownRows(*screen);
    ASSERT_TRUE(tapRowBox(*screen, 0));
    gateway->faults().set(kOrderPath, devstack::EndpointFault::withStatus(500));
    tapPay();
    env.fastForwardBy(presentationAnimationDuration);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), ParkingController::orderFailureTitle);
    EXPECT_EQ(alert()->message(), ParkingController::orderFailureMessage);

    gateway->faults().set(kFeesPath, devstack::EndpointFault::withStatus(503));
    dismissAlert();
    settle();
    EXPECT_TRUE(screen->selectedRows.empty());
    EXPECT_EQ(total(*screen), "0");
    EXPECT_EQ(requests(kCarsPath).size(), 2u);
    EXPECT_EQ(requests(kFeesPath).size(), 2u);
    EXPECT_TRUE(consoleHas("cost list error: Response status code was unacceptable: 503."));
    EXPECT_EQ(shownRows(*screen), before);
    // The rows held are gone: the next pick empties the table.
    ASSERT_TRUE(pickCar(*screen, 0));
    EXPECT_TRUE(shownRows(*screen).empty());
}

TEST_F(ParkingOrderTest, NothingIsOrderedWithoutATotal)
{
    screen = openParking();
    screen->tapCostBtn();
    settle();
    EXPECT_TRUE(requests(kOrderPath).empty());
}

TEST_F(ParkingOrderTest, NoPaymentFromQuarterToMidnightOfTheDevicesClock)
{
    env.manualClock().setNow(seoulTime("2024-05-06 23:44:30"));
    // No page covers the screen: the pay button stays in reach.
    answer(kOrderPath, R"({"content": []})");
    screen = openParking();
    ASSERT_TRUE(tapRowBox(*screen, 0));

    stepTo("2024-05-06 23:44:59");
    tapPay();
    EXPECT_EQ(requests(kOrderPath).size(), 1u);
    EXPECT_FALSE(alert());

    stepTo("2024-05-06 23:45:00");
    tapPay();
    env.fastForwardBy(presentationAnimationDuration);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), ParkingController::blackoutTitle);
    EXPECT_EQ(alert()->message(), ParkingController::blackoutMessage);
    dismissAlert();
    EXPECT_EQ(requests(kOrderPath).size(), 1u);

    stepTo("2024-05-06 23:59:59");
    tapPay();
    env.fastForwardBy(presentationAnimationDuration);
    ASSERT_TRUE(alert());
    dismissAlert();

    stepTo("2024-05-07 00:00:00");
    tapPay();
    EXPECT_FALSE(alert());
    EXPECT_EQ(requests(kOrderPath).size(), 2u);
}

} // namespace
