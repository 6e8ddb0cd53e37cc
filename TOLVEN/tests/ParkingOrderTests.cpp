/*
 * Tests the parking screen's order step. The fee rows the user checks are posted to the gateway's
 * order endpoint, and the first order object in the answer becomes a payment form, loaded into a
 * web view laid over the screen. Each test opens the screen with openParking, checks rows with
 * tapRowBox and taps pay, while the gateway's fault switches replace the order, fee or car answers
 * to force each path. A failed order shows an alert whose dismissal loads the cars and fees again
 * and empties the selection. The virtual clock is moved in Seoul time to reach the late-evening
 * blackout and the delay while the application is inactive.
 */
#include "ParkingFixture.h"

#include "platform/ui/Animation.h"

#include <nlohmann/json.hpp>

using namespace tolven;
using namespace tolven::testing;
using namespace platform::ui;

namespace {

using nlohmann::json;

// Holds the opened screen for the whole test and adds a step of the virtual clock given as Seoul
// wall time.
class ParkingOrderTest : public ParkingTest {
protected:
    // Moves the virtual clock on to `localTime` in Seoul.
    void stepTo(const std::string& localTime)
    {
        auto target = seoulTime(localTime);
        // The assertion keeps the step passed to fastForwardBy from being negative; going from
        // 23:44:30 to "23:44:59" moves the clock 29 seconds.
        ASSERT_GE(target, env.manualClock().now());
        env.fastForwardBy(target - env.manualClock().now());
    }

    // Keeps the presented controller referenced until the fixture tears the screens down.
    std::shared_ptr<ViewController> screen;
};

TEST_F(ParkingOrderTest, OrderListsTheCheckedMonthsInTableOrderAndHandsTheFormToThePage)
{
    // The backend's fees of the first car: March, April and May.
    screen = openParking();
    // Row 2 (May, 50000) is tapped before row 1 (April, 45000), yet the order lists April first,
    // so the body follows table order, not tap order.
    ASSERT_TRUE(tapRowBox(2));
    ASSERT_TRUE(tapRowBox(1));
    tapPay();

    // Each taken order pairs the body the gateway received with the form it answered.
    auto taken = gateway->feeOrders();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].order, json::parse(R"({"employeeNumber": "20190123", "costDataList": [
        {"carNumber": "12가3456", "cost": 45000, "parkingMonth": 4, "parkingYear": 2024, "parkingCount": 18, "parkingLotCode": "P3"},
        {"carNumber": "12가3456", "cost": 50000, "parkingMonth": 5, "parkingYear": 2024, "parkingCount": 20, "parkingLotCode": "P3"}]})"));
    auto sent = requests(kOrderPath).at(0);
    std::vector<std::string> names;
    // Only these three headers are kept, in the order they were sent, so the expected vector also
    // fixes their order.
    for (const auto& [name, value] : sent.headers) {
        if (name == "Content-Type" || name == "User-Agent" || name == "User-Token")
            names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string> { "Content-Type", "User-Agent", "User-Token" }));
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("User-Token"), kKimUserToken);

    // What was sent is logged, its secrets masked.
    EXPECT_TRUE(consoleHas(gateway.url(kOrderPath)));
    EXPECT_TRUE(consoleHas(taken[0].order.dump()));
    auto headers = std::find_if(
        console.begin(), console.end(), [](const auto& line) { return line.starts_with("Content-Type: "); });
    ASSERT_NE(headers, console.end());
    // The logged header block shows the user token cut to its first four characters and an
    // ellipsis, followed by the bearer prefix.
    EXPECT_NE(
        headers->find("\nUser-Agent: brantwickMcard\nUser-Token: UT-k…\nAuthorization: Bearer "), std::string::npos)
        << *headers;
    for (const auto& line : console)
        EXPECT_EQ(line.find(kKimUserToken), std::string::npos) << line;

    // The page holds the backend's form, laid over the screen.
    ASSERT_TRUE(paymentWebView());
    // liesOnTop hit-tests the window's centre, so the page must cover the screen there.
    EXPECT_TRUE(liesOnTop(paymentWebView()));
    const auto& form = taken[0].form;
    for (const char* key : { "moid", "mid", "buyerName", "buyerEmail", "encryptData", "ediDate" })
        EXPECT_NE(paymentPage().find("value=\"" + form[key].get<std::string>() + "\""), std::string::npos) << key;
    // Amt is the sum of the checked months: 45000 + 50000 = 95000.
    EXPECT_NE(paymentPage().find("name=\"Amt\" value=\"95000\""), std::string::npos);
    // Its signature is in the page, and never whole in the console.
    for (const auto& line : console)
        EXPECT_EQ(line.find(form["encryptData"].get<std::string>()), std::string::npos) << line;
    // The selection stays for the payment.
    EXPECT_EQ(checkedRows(), (std::vector<int> { 1, 2 }));
}

TEST_F(ParkingOrderTest, PageWaitsALittleWhileTheApplicationIsNotActive)
{
    screen = openParking();
    ASSERT_TRUE(tapRowBox(0));
    // The application is made inactive before paying; the page must appear exactly at
    // inactivePageDelay, not one millisecond earlier.
    driver.resignActive();
    tapPay();
    EXPECT_FALSE(paymentWebView());
    env.fastForwardBy(ParkingController::inactivePageDelay - std::chrono::milliseconds(1));
    EXPECT_FALSE(paymentWebView());
    env.fastForwardBy(std::chrono::milliseconds(1));
    EXPECT_TRUE(paymentWebView());
}

TEST_F(ParkingOrderTest, AnswersWithoutAnOrderObjectShowNothing)
{
    screen = openParking();
    ASSERT_TRUE(tapRowBox(1));
    // None of these holds a content array made only of objects: it is empty, mixed with a string,
    // a bare array, null, or a plain string. None opens a page or an alert, and the checked row
    // stays.
    for (const char* body : { R"({"content": []})", R"({"content": [{"moid": "M1"}, "x"]})", R"([{"moid": "M1"}])",
             R"({"content": null})", R"("text")" }) {
        SCOPED_TRACE(body);
        answer(kOrderPath, body);
        tapPay();
        env.fastForwardBy(presentationAnimationDuration);
        EXPECT_FALSE(paymentWebView());
        EXPECT_FALSE(alert());
        EXPECT_EQ(checkedRows(), (std::vector<int> { 1 }));
    }
    // The mixed answer is logged compactly, exactly as the gateway sent it.
    EXPECT_TRUE(consoleHas(R"({"content":[{"moid":"M1"},"x"]})"));

    // With two order objects only the first fills the form; a field it lacks, such as
    // VbankExpDate, gets an empty value.
    answer(kOrderPath, R"({"content": [{"moid": "first", "amt": 15000}, {"moid": "second"}]})");
    tapPay();
    ASSERT_TRUE(paymentWebView());
    EXPECT_NE(paymentPage().find("value=\"first\""), std::string::npos);
    EXPECT_EQ(paymentPage().find("second"), std::string::npos);
    EXPECT_NE(paymentPage().find("name=\"VbankExpDate\" value=\"\""), std::string::npos);
}

TEST_F(ParkingOrderTest, FailedOrderStartsTheScreenOverAndAFailedFeeLoadKeepsTheRows)
{
    screen = openParking();
    auto before = shownRows();
    ASSERT_TRUE(tapRowBox(0));
    gateway->faults().set(kOrderPath, devstack::EndpointFault::withStatus(500));
    tapPay();
    env.fastForwardBy(presentationAnimationDuration);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), ParkingController::orderFailureTitle);
    EXPECT_EQ(alert()->message(), ParkingController::orderFailureMessage);

    // The fee endpoint is set to fail before "확인" is tapped, so the reload that dismissal starts
    // gets a 503. Cars and fees are then each requested twice: once on opening and once on
    // reloading.
    gateway->faults().set(kFeesPath, devstack::EndpointFault::withStatus(503));
    dismissAlert();
    settle();
    EXPECT_TRUE(checkedRows().empty());
    EXPECT_EQ(total(), "0");
    EXPECT_EQ(requests(kCarsPath).size(), 2u);
    EXPECT_EQ(requests(kFeesPath).size(), 2u);
    EXPECT_TRUE(consoleHas("cost list error: Response status code was unacceptable: 503."));
    // After the failed fee load the old rows are still drawn, but the next pick shows that the
    // screen no longer holds them.
    EXPECT_EQ(shownRows(), before);
    // The rows held are gone: the next pick empties the table.
    ASSERT_TRUE(pickCar(0));
    EXPECT_TRUE(shownRows().empty());
}

TEST_F(ParkingOrderTest, TheCarListLoadedAgainIsWhatThePickerShows)
{
    screen = openParking();
    // The picker has shown its rows once.
    ASSERT_TRUE(pickCar(0));
    ASSERT_TRUE(tapRowBox(0));
    gateway->faults().set(kOrderPath, devstack::EndpointFault::withStatus(500));
    // The car on screen stays first; the one after it is another.
    answer(
        kCarsPath, std::string(R"({"content": [{"carNumber": ")") + kFirstCar + R"("}, {"carNumber": "99허9999"}]})");
    tapPay();
    env.fastForwardBy(presentationAnimationDuration);
    ASSERT_TRUE(alert());
    dismissAlert();
    settle();

    ASSERT_TRUE(driver.tap(carField()));
    ASSERT_TRUE(carPicker());
    // Two rows, one per car in the replaced answer.
    EXPECT_EQ(carPicker()->numberOfRows(0), 2);
    auto second = std::dynamic_pointer_cast<Label>(carPicker()->viewForRow(1, 0));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text(), "99허9999");
}

TEST_F(ParkingOrderTest, TapsWhileAnOrderIsUnderWayAreIgnored)
{
    screen = openParking();
    ASSERT_TRUE(tapRowBox(0));
    // Two taps land before anything settles; only one order request goes out and the page loads
    // its HTML once.
    ASSERT_TRUE(driver.tap(driver.find("pay_button")));
    ASSERT_TRUE(driver.tap(driver.find("pay_button")));
    settle();
    env.runUntilIdle();
    EXPECT_EQ(requests(kOrderPath).size(), 1u);
    ASSERT_TRUE(paymentWebView());
    auto& page = platform::FakeWebEngine::pageOf(*paymentWebView());
    EXPECT_EQ(page.loadedHTML().size(), 1u);

    // Once the answer is handled, the next tap orders again: the page closes
    // at its stop address, and the pay button is in reach with the months still checked.
    page.simulateNavigationAction(
        { { "https://" + GatewayConfiguration::webHost() + "/stop" }, platform::FrameInfo { true } });
    env.runUntilIdle();
    ASSERT_FALSE(paymentWebView());
    tapPay();
    EXPECT_EQ(requests(kOrderPath).size(), 2u);
}

TEST_F(ParkingOrderTest, AnOrderValueWithANulCharacterIsRefused)
{
    screen = openParking();
    ASSERT_TRUE(tapRowBox(0));
    // The explicit length keeps the NUL as the sixth character; a plain literal would end the
    // string there. The markup after it tries to close the input's value.
    json order { { "amt", std::string("15000\0", 6) + "\"/><input name=\"x" }, { "moid", "M1" } };
    answer(kOrderPath, json { { "content", json::array({ order }) } }.dump());
    tapPay();
    env.fastForwardBy(presentationAnimationDuration);
    EXPECT_FALSE(paymentWebView());
    // The refused order fails like a gateway error: the failure alert, then a reload (cars
    // requested twice) and an empty selection.
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), ParkingController::orderFailureTitle);
    EXPECT_EQ(alert()->message(), ParkingController::orderFailureMessage);
    dismissAlert();
    settle();
    EXPECT_TRUE(checkedRows().empty());
    EXPECT_EQ(requests(kCarsPath).size(), 2u);
}

TEST_F(ParkingOrderTest, NothingIsOrderedWithoutATotal)
{
    screen = openParking();
    // With no row checked the total is zero and the pay button takes no taps, so the tap below
    // sends nothing.
    EXPECT_FALSE(payButtonTakesTaps());
    driver.tap(driver.find("pay_button"));
    settle();
    EXPECT_TRUE(requests(kOrderPath).empty());
}

TEST_F(ParkingOrderTest, NoPaymentFromQuarterToMidnightOfTheDevicesClock)
{
    // The clock is set before the screen opens, so the screen loads at 23:44:30.
    env.manualClock().setNow(seoulTime("2024-05-06 23:44:30"));
    // No page covers the screen: the pay button stays in reach.
    answer(kOrderPath, R"({"content": []})");
    screen = openParking();
    ASSERT_TRUE(tapRowBox(0));

    // 23:44:59 is still allowed: the order goes out, and the empty answer leaves the button
    // reachable.
    stepTo("2024-05-06 23:44:59");
    tapPay();
    EXPECT_EQ(requests(kOrderPath).size(), 1u);
    EXPECT_FALSE(alert());

    // From 23:45:00 a tap shows the blackout alert and sends no order, so the count stays at 1.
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

    // At midnight the next day ordering works again and the second request goes out.
    stepTo("2024-05-07 00:00:00");
    tapPay();
    EXPECT_FALSE(alert());
    EXPECT_EQ(requests(kOrderPath).size(), 2u);
}

} // namespace
