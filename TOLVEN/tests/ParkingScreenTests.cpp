/*
 * Tests of the parking screen, each run against a gateway whose answers and faults a test sets
 * before calling openParking(), and against the standard user defaults, whose remembered car and
 * "gubun" value the screen reads as it opens. The fixture's helpers read back what is on screen
 * (car field, rows, total, pay button, select-all box) and what was asked of the gateway (requests
 * per path, their query and headers), and console lines hold logged errors. Car and fee answers
 * are loaded in that order, and the fee rows shown are filtered by the chosen car without asking
 * again.
 */
#include "ParkingFixture.h"

#include "TOLVEN/parking/ParkingColors.h"
#include "TOLVEN/parking/WonFormat.h"

#include "platform/ui/GradientLayer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/controls/TableView.h"
#include "platform/ui/graphics/Image.h"

#include <nlohmann/json.hpp>

#include <limits>

using namespace tolven;
using namespace tolven::testing;
using namespace platform::ui;

namespace {

using nlohmann::json;

// Shared across tests and across repeated openParking() calls within one test, so values written
// here before opening decide what the screen picks up.
platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standard();
}

class ParkingScreenTest : public ParkingTest { };

TEST_F(ParkingScreenTest, FirstCarAndItsFeesWithNothingToPayYet)
{
    auto screen = openParking();
    ASSERT_TRUE(screen);
    EXPECT_EQ(driver.topScreenClassName(), "ParkingController");
    EXPECT_EQ(carShown(), kFirstCar);
    // Rows keep the order of the fee answer, and fees get thousands separators, so 50000 shows as
    // "50,000".
    EXPECT_EQ(shownRows(),
        (std::vector<ShownRow> { { "P3", "2024.3", "20", "50,000" }, { "P3", "2024.4", "18", "45,000" },
            { "P3", "2024.5", "20", "50,000" } }));
    // Nothing is checked on opening, so the total is 0 and the pay button refuses taps and reports
    // itself as not enabled to accessibility.
    EXPECT_EQ(total(), "0");
    EXPECT_FALSE(payButtonTakesTaps());
    EXPECT_EQ(payButton()->accessibilityTraits(), accessibilityTraitButton | accessibilityTraitNotEnabled);
    EXPECT_FALSE(allSelectedShown());

    // Opening asks for cars exactly once and fees exactly once, both carrying the signed-in user's
    // token.
    auto cars = requests(kCarsPath);
    ASSERT_EQ(cars.size(), 1u);
    EXPECT_EQ(cars[0].query, "employeeNumber=20190123");
    EXPECT_EQ(cars[0].header("User-Token"), kKimUserToken);
    auto fees = requests(kFeesPath);
    ASSERT_EQ(fees.size(), 1u);
    EXPECT_EQ(fees[0].query, "driverType=MEM&employeeNumber=20190123&lateType=ALL&parkingLotCode=ALL");
    EXPECT_EQ(fees[0].header("User-Token"), kKimUserToken);

    // The field opens a picker on the first car. Another car filters the
    // rows already held: nothing is asked again.
    ASSERT_TRUE(driver.tap(carField()));
    ASSERT_TRUE(carPicker());
    EXPECT_EQ(carPicker()->selectedRow(0), 0);
    ASSERT_TRUE(driver.pickRow(*carPicker(), 2));
    EXPECT_EQ(carShown(), kThirdCar);
    EXPECT_FALSE(carField()->isFirstResponder());
    EXPECT_FALSE(carPicker()) << "picking closes the picker";
    // Picking a car stores its number under lastCarKey right away.
    EXPECT_EQ(defaults().stringForKey(ParkingController::lastCarKey), kThirdCar);
    // A fee sent as text shows 0; a month sent as a fraction shows as month 0.
    EXPECT_EQ(shownRows(),
        (std::vector<ShownRow> {
            { "B2", "2024.5", "", "20,000" }, { "B2", "2024.4", "", "0" }, { "B2", "2024.0", "", "15,000" } }));
    // Switching cars reuses the fee rows already loaded: still only one fee request.
    EXPECT_EQ(requests(kFeesPath).size(), 1u);
}

TEST_F(ParkingScreenTest, TheRememberedCarIsChosenWhileItIsStillRegistered)
{
    defaults().setString(ParkingController::lastCarKey, kThirdCar);
    auto screen = openParking();
    ASSERT_TRUE(screen);
    EXPECT_EQ(carShown(), kThirdCar);
    EXPECT_EQ(shownRows().size(), 3u);
    ASSERT_TRUE(driver.tap(carField()));
    ASSERT_TRUE(carPicker());
    // The picker opens on the remembered car's row, index 2.
    EXPECT_EQ(carPicker()->selectedRow(0), 2);
    ASSERT_TRUE(driver.pickRow(*carPicker(), 2));

    // A remembered number that is not among the registered cars falls back to the first car, and
    // the stored value stays as it was until the user picks one.
    defaults().setString(ParkingController::lastCarKey, "99허9999");
    openParking();
    EXPECT_EQ(carShown(), kFirstCar);
    EXPECT_EQ(defaults().stringForKey(ParkingController::lastCarKey), "99허9999");
    ASSERT_TRUE(pickCar(1));
    EXPECT_EQ(defaults().stringForKey(ParkingController::lastCarKey), kSecondCar);
    EXPECT_EQ(
        shownRows(), (std::vector<ShownRow> { { "P1", "2024.4", "", "30,000" }, { "P1", "2024.5", "", "32,500" } }));
}

TEST_F(ParkingScreenTest, WithoutACarNumberEveryRowIsShown)
{
    // Each body lacks a usable car list: an empty array, a null content, or no content at all.
    for (const char* cars : { R"({"content": []})", R"({"content": null})", R"({"time": "x"})" }) {
        SCOPED_TRACE(cars);
        answer(kCarsPath, cars);
        openParking();
        EXPECT_EQ(carShown().value_or(""), "");
        // With no cars, tapping the field opens no picker, so pickCar fails.
        EXPECT_FALSE(pickCar(0)) << "the picker opened without cars";
        EXPECT_EQ(
            requests(kFeesPath).back().query, "driverType=MEM&employeeNumber=20190123&lateType=ALL&parkingLotCode=ALL");
        // Without a car to filter by, all 8 fee rows of the default answer are shown.
        EXPECT_EQ(shownRows().size(), 8u);
    }

    // A first car without a number: the field stays empty, and picking it remembers "".
    answer(kCarsPath, R"({"content": [{"no": 1, "carName": "무번호"}, "not a car", {"carNumber": "34나5678"}]})");
    openParking();
    EXPECT_EQ(carShown().value_or(""), "");
    ASSERT_TRUE(driver.tap(carField()));
    ASSERT_TRUE(carPicker());
    // Of the three entries, the string is dropped and the two objects become picker rows.
    EXPECT_EQ(carPicker()->numberOfRows(0), 2) << "only the cars that are objects";
    ASSERT_TRUE(driver.pickRow(*carPicker(), 1));
    // Picking "34나5678" narrows the table to that car's 2 rows.
    EXPECT_EQ(shownRows().size(), 2u);
    ASSERT_TRUE(pickCar(0));
    // The numberless car is stored as "", and since it has no number, all 8 rows come back.
    EXPECT_EQ(defaults().stringForKey(ParkingController::lastCarKey), "");
    EXPECT_EQ(shownRows().size(), 8u);
}

TEST_F(ParkingScreenTest, FailedLoadsAreLoggedAndLeaveTheScreenAsItWas)
{
    // A 500 on the car list is logged, and fees are never asked, because the fee load follows a
    // successful car load.
    gateway->faults().set(kCarsPath, devstack::EndpointFault::withStatus(500, 1));
    openParking();
    EXPECT_TRUE(consoleHas("parking list error: Response status code was unacceptable: 500."));
    EXPECT_TRUE(requests(kFeesPath).empty());
    EXPECT_EQ(carShown().value_or(""), "");

    // A body that is not JSON logs a parse error instead and again stops before fees.
    gateway->faults().set(kCarsPath, devstack::EndpointFault::notJson());
    openParking();
    auto parseError = std::find_if(
        console.begin(), console.end(), [](const auto& line) { return line.starts_with("parking parse error: "); });
    EXPECT_NE(parseError, console.end());
    EXPECT_TRUE(requests(kFeesPath).empty());

    gateway->faults().clear(kCarsPath);
    // With cars answering and fees failing to parse, the first car still shows but the table stays
    // empty.
    gateway->faults().set(kFeesPath, devstack::EndpointFault::notJson());
    openParking();
    EXPECT_EQ(carShown(), kFirstCar);
    EXPECT_TRUE(std::any_of(
        console.begin(), console.end(), [](const auto& line) { return line.starts_with("cost parse error: "); }));
    EXPECT_TRUE(shownRows().empty());
}

TEST_F(ParkingScreenTest, RowsShowAreaMonthDaysAndFeeByTheirRules)
{
    // Seven fee entries: the last is not an object and the sixth belongs to another car, so five
    // rows remain.
    answer(kFeesPath,
        feeAnswer({
            json { { "carNumber", kFirstCar }, { "parkingLotCode", " p3 " }, { "parkingYear", 2024 },
                { "parkingMonth", 6 } },
            json { { "carNumber", kFirstCar }, { "parkingLotCode", "P1" }, { "parkingYear", 2024 },
                { "parkingMonth", 7 }, { "parkingCount", 9 }, { "cost", 1234567 } },
            json { { "carNumber", kFirstCar }, { "parkingYear", 2024 }, { "parkingMonth", 8 }, { "parkingCount", 3 },
                { "cost", 100 } },
            json { { "carNumber", kFirstCar }, { "parkingLotCode", "\u00a0P3\n" }, { "parkingCount", 4 },
                { "cost", "100" } },
            json { { "carNumber", std::string(kFirstCar) + " " }, { "cost", 5 } },
            json { { "carNumber", kSecondCar }, { "cost", 6 } },
            json("not a row"),
        }));
    openParking();
    // As these rows show, the lot code is shown as sent and "-" when missing; a missing year and
    // month show "0.0"; days show only for P3, matched after trimming and ignoring case, with 0
    // for a missing count; a fee sent as text shows 0; and a row whose car number differs only by
    // a trailing space is kept.
    EXPECT_EQ(shownRows(),
        (std::vector<ShownRow> { { " p3 ", "2024.6", "0", "0" }, { "P1", "2024.7", "", "1,234,567" },
            { "-", "2024.8", "", "100" }, { "\u00a0P3\n", "0.0", "4", "0" }, { "-", "0.0", "", "5" } }));
}

TEST_F(ParkingScreenTest, CarNumbersWithSpacesAtTheirEndsKeepTheirRows)
{
    // The car number is shown exactly as sent, spaces included.
    answer(kCarsPath, R"({"content": [{"carNumber": " 12가3456 "}, {"carNumber": "  "}]})");
    // "12가3456\n" and " 12가3456 " match once their ends are trimmed, so two of the three rows
    // show; the second car's row does not.
    answer(kFeesPath,
        feeAnswer({ feeRow(" 12가3456 ", 30000, 4), feeRow("12가3456\n", 20000, 5), feeRow(kSecondCar, 10000, 6) }));
    openParking();
    EXPECT_EQ(carShown(), " 12가3456 ");
    EXPECT_EQ(
        shownRows(), (std::vector<ShownRow> { { "P3", "2024.4", "4", "30,000" }, { "P3", "2024.5", "5", "20,000" } }));

    // A number of spaces alone filters nothing out.
    ASSERT_TRUE(pickCar(1));
    // The second car is only spaces, which trims to nothing, so all 3 rows show.
    EXPECT_EQ(shownRows().size(), 3u);
}

TEST_F(ParkingScreenTest, OverlappingFeeLoadsShowEachMonthOnce)
{
    const auto fees = feeAnswer({ feeRow(kFirstCar, 30000, 4), feeRow(kFirstCar, 20000, 5) });
    answer(kFeesPath, fees);
    openParking();
    // Two reloads close together: the gateway holds each fee answer a
    // moment, so the second reload asks before the first one's answer lands.
    gateway->faults().set(kFeesPath, devstack::EndpointFault { 200, fees, "application/json", 0.5, -1 });
    gateway->faults().set(kOrderPath, devstack::EndpointFault::withStatus(500));
    for (int reload = 0; reload < 2; ++reload) {
        ASSERT_TRUE(tapRowBox(0));
        ASSERT_TRUE(driver.tap(driver.find("pay_button")));
        ASSERT_TRUE(
            env.runUntil([&] { return std::dynamic_pointer_cast<AlertController>(driver.topScreen()) != nullptr; }));
        env.fastForwardBy(presentationAnimationDuration);
        dismissAlert();
    }
    settle();
    // One fee request on opening plus one per reload.
    ASSERT_EQ(requests(kFeesPath).size(), 3u);
    // Two answers for the same months landed, yet each month appears once: a later answer replaces
    // the rows rather than adding to them.
    EXPECT_EQ(
        shownRows(), (std::vector<ShownRow> { { "P3", "2024.4", "4", "30,000" }, { "P3", "2024.5", "5", "20,000" } }));
    ASSERT_TRUE(tapSelectAll());
    // Select-all gives 30,000 + 20,000, confirming no duplicate row is counted.
    EXPECT_EQ(total(), "50,000");
}

TEST_F(ParkingScreenTest, AFailedFeeLoadLeavesItsRowsUncheckedAndNothingToPay)
{
    answer(kFeesPath, feeAnswer({ feeRow(kFirstCar, 30000, 4), feeRow(kFirstCar, 20000, 5) }));
    openParking();
    ASSERT_TRUE(tapSelectAll());
    EXPECT_EQ(total(), "50,000");

    gateway->faults().set(kFeesPath, devstack::EndpointFault::withStatus(500));
    // A failed fee reload keeps the rows already shown but drops every check.
    reloadThroughAFailedOrder();
    settle();
    EXPECT_TRUE(consoleHas("cost list error: Response status code was unacceptable: 500."));
    EXPECT_TRUE(checkedRows().empty());
    EXPECT_EQ(
        shownRows(), (std::vector<ShownRow> { { "P3", "2024.4", "4", "30,000" }, { "P3", "2024.5", "5", "20,000" } }));
    EXPECT_EQ(total(), "0");
    EXPECT_FALSE(payButtonTakesTaps());
    EXPECT_FALSE(allSelectedShown());

    // A box checks its row as it shows it.
    ASSERT_TRUE(tapRowBox(1));
    // The box at index 1 checks the row shown at index 1, so the total is its 20,000.
    EXPECT_TRUE(shownRows()[1].checked);
    EXPECT_EQ(total(), "20,000");
}

TEST_F(ParkingScreenTest, AFeeAnswerWithoutAnObjectEmptiesTheTableButOneNotJsonKeepsIt)
{
    struct Case {
        const char* body;
        bool rowsStay;
    };
    // Bodies that parse but give no content object empty the table; the last one is not valid JSON
    // (unquoted key), so it is treated as a parse failure and the old rows stay.
    const Case cases[] = {
        { "", false },
        { "[1, 2]", false },
        { R"("content")", false },
        { R"({"content": 5})", false },
        { "{content: []}", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Each case starts from a clean fee endpoint so the screen first shows the 3 default rows.
        gateway->faults().clear(kFeesPath);
        openParking();
        ASSERT_EQ(shownRows().size(), 3u);
        answer(kFeesPath, c.body);
        reloadThroughAFailedOrder();
        settle();
        EXPECT_EQ(shownRows().size(), c.rowsStay ? 3u : 0u);
    }
}

TEST_F(ParkingScreenTest, TitlesRowsAndCarsInTheirFontsAndAlignments)
{
    openParking();
    // Turns a found view into a shared Label, passing null through so a missing view fails the
    // ASSERT in the loop instead of crashing here.
    auto label = [](View* view) { return view ? std::dynamic_pointer_cast<Label>(view->shared_from_this()) : nullptr; };
    auto firstOf = [&](const char* identifier) {
        auto shown = driver.findAll(identifier);
        return label(shown.empty() ? nullptr : shown.front());
    };
    auto* field = carField();
    ASSERT_TRUE(driver.tap(field));
    auto* picker = carPicker();
    ASSERT_TRUE(picker);

    using enum TextAlignment;
    struct Case {
        const char* name;
        std::shared_ptr<Label> label;
        double size;
        TextAlignment alignment;
    };
    // Korean titles use size 14 and English ones 12; each title shares its column's alignment with
    // the row labels below it.
    const Case cases[] = {
        { "area title", label(driver.findText("구역")), 14, left },
        { "area title in English", label(driver.findText("Area")), 12, left },
        { "month title", label(driver.findText("사용월")), 14, left },
        { "month title in English", label(driver.findText("Month")), 12, left },
        { "days title", label(driver.findText("일수")), 14, center },
        { "days title in English", label(driver.findText("Days")), 12, center },
        { "fee title", label(driver.findText("요금")), 14, right },
        { "fee title in English", label(driver.findText("Fee (KRW)")), 12, right },
        { "area", firstOf("cost_area"), 14, left },
        { "month", firstOf("cost_month"), 14, left },
        { "days", firstOf("cost_days"), 14, center },
        { "fee", firstOf("cost_fee"), 14, right },
        { "picker row", std::dynamic_pointer_cast<Label>(picker->viewForRow(1, 0)), 15, center },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.label);
        EXPECT_EQ(c.label->font(), Font::named("BrantwickSansApp-Regular", c.size));
        EXPECT_EQ(c.label->textAlignment(), c.alignment);
    }
    EXPECT_EQ(std::dynamic_pointer_cast<Label>(picker->viewForRow(1, 0))->text(), kSecondCar);

    // The open picker shows in a thicker outline.
    EXPECT_EQ(field->layer().borderWidth(), 2);
    EXPECT_EQ(field->layer().borderColor(), brandBlueColor().withAlphaComponent(0.95));
    ASSERT_TRUE(driver.pickRow(*picker, 1));
    EXPECT_EQ(field->layer().borderWidth(), 1);
    EXPECT_EQ(field->layer().borderColor(), brandBlueColor());
}

TEST_F(ParkingScreenTest, CheckedRowsMakeTheTotalAndThePayButtonFollowIt)
{
    answer(kFeesPath, feeAnswer({ feeRow(kFirstCar, 30000, 4), feeRow(kFirstCar, 20000, 5) }));
    openParking();
    ASSERT_TRUE(tapRowBox(0));
    EXPECT_EQ(total(), "30,000");
    EXPECT_FALSE(allSelectedShown());
    ASSERT_TRUE(tapRowBox(1));
    EXPECT_EQ(total(), "50,000");
    // Any positive total lets the pay button take taps and drops the not-enabled trait.
    EXPECT_TRUE(payButtonTakesTaps());
    EXPECT_EQ(payButton()->accessibilityTraits(), accessibilityTraitButton);
    // Every row checked one by one checks the header's box, and one unchecked unchecks it.
    EXPECT_TRUE(allSelectedShown());
    ASSERT_TRUE(tapRowBox(0));
    EXPECT_FALSE(allSelectedShown());
    EXPECT_EQ(total(), "20,000");
    ASSERT_TRUE(tapRowBox(1));
    EXPECT_EQ(total(), "0");
    EXPECT_FALSE(payButtonTakesTaps());
    EXPECT_EQ(payButton()->accessibilityTraits(), accessibilityTraitButton | accessibilityTraitNotEnabled);
    // The look stays the same whether or not it takes taps.
    EXPECT_TRUE(payButton()->isEnabled());

    ASSERT_TRUE(tapSelectAll());
    EXPECT_EQ(shownRows(),
        (std::vector<ShownRow> { { "P3", "2024.4", "4", "30,000", true }, { "P3", "2024.5", "5", "20,000", true } }));
    EXPECT_EQ(total(), "50,000");
    ASSERT_TRUE(tapSelectAll());
    EXPECT_EQ(total(), "0");
    EXPECT_FALSE(shownRows()[0].checked);

    // Picking the car already shown starts its selection over.
    ASSERT_TRUE(tapRowBox(1));
    // Picking the car already shown still reloads its view and clears the checked rows.
    ASSERT_TRUE(pickCar(0));
    EXPECT_EQ(total(), "0");
    EXPECT_TRUE(checkedRows().empty());
    EXPECT_FALSE(shownRows()[1].checked);

    // Select-all on a car without fees selects nothing.
    ASSERT_TRUE(pickCar(1));
    // This fee answer has no rows for the second car.
    EXPECT_TRUE(shownRows().empty());
    ASSERT_TRUE(tapSelectAll());
    EXPECT_EQ(total(), "0");
    EXPECT_FALSE(allSelectedShown());
    EXPECT_TRUE(checkedRows().empty());
}

TEST_F(ParkingScreenTest, TotalsBeyondSixtyFourBitsStayAtTheLimit)
{
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    answer(kFeesPath,
        feeAnswer({ feeRow(kFirstCar, largest, 4), feeRow(kFirstCar, 1, 5), feeRow(kFirstCar, largest, 6) }));
    openParking();
    ASSERT_TRUE(tapSelectAll());
    // The sum of max, 1 and max is clamped at the largest 64-bit value rather than wrapping.
    EXPECT_EQ(total(), "9,223,372,036,854,775,807");
    ASSERT_TRUE(tapRowBox(0));
    ASSERT_TRUE(tapRowBox(2));
    // Unchecking both largest rows leaves 1, so the total is summed again from the checked rows;
    // subtracting from the clamped sum would instead give max - max - max, not 1.
    EXPECT_EQ(total(), "1");

    answer(kFeesPath,
        feeAnswer({ feeRow(kFirstCar, std::numeric_limits<std::int64_t>::min(), 4), feeRow(kFirstCar, -5, 5) }));
    openParking();
    ASSERT_TRUE(tapSelectAll());
    // A sum below the smallest 64-bit value stays at it, and a negative total leaves the pay
    // button refusing taps.
    EXPECT_EQ(total(), formatWon(std::numeric_limits<std::int64_t>::min()));
    EXPECT_FALSE(payButtonTakesTaps());
}

TEST_F(ParkingScreenTest, PartnersAskForPartnerRates)
{
    // A "gubun" of 1 asks fees at the PART driver type, 0 at MEM.
    defaults().setInteger("gubun", 1);
    auto screen = openParking();
    ASSERT_TRUE(screen);
    EXPECT_EQ(requests(kFeesPath).back().param("driverType"), "PART");

    defaults().setInteger("gubun", 0);
    openParking();
    EXPECT_EQ(requests(kFeesPath).back().param("driverType"), "MEM");
}

TEST_F(ParkingScreenTest, BottomBarFadeHairlineInsetAndPayButtonLook)
{
    auto screen = openParking();
    auto* bar = driver.find("parking_bottom_bar");
    auto* fade = driver.find("parking_bottom_fade");
    ASSERT_TRUE(bar && fade);
    auto sublayerNamed = [](const Layer& layer, const std::string& name) -> Layer* {
        for (const auto& sublayer : layer.sublayers()) {
            if (sublayer->name() == name)
                return sublayer.get();
        }
        return nullptr;
    };
    auto* gradient = dynamic_cast<GradientLayer*>(sublayerNamed(fade->layer(), "bottomTopGradient"));
    auto* divider = sublayerNamed(bar->layer(), "bottomBarTopDivider");
    ASSERT_TRUE(gradient && divider);
    EXPECT_EQ(fade->superview(), bar);
    // The fade is a 12-point strip across the top of the bar, holding a gradient that starts at 5%
    // black.
    EXPECT_EQ(fade->frame(), (Rect { 0, 0, bar->bounds().width(), 12 }));
    EXPECT_EQ(gradient->frame(), fade->bounds());
    EXPECT_EQ(gradient->colors.front(), Color::black().withAlphaComponent(0.05));
    // The divider is one pixel tall: 1/scale points, so 1/3 point on a 3x screen.
    EXPECT_EQ(divider->frame(), (Rect { 0, 0, bar->bounds().width(), 1 / Screen::main().scale() }));
    // Below the last row there is room for the bar, the home indicator and 12 points more.
    auto* table = dynamic_cast<TableView*>(driver.find("cost_table"));
    ASSERT_TRUE(table);
    // The table's bottom inset clears the safe area, the bar's height and 12 more points, and its
    // scroll indicator uses the same inset.
    EXPECT_EQ(table->contentInset().bottom, screen->view()->safeAreaInsets().bottom + bar->bounds().height() + 12);
    EXPECT_EQ(table->verticalScrollIndicatorInsets().bottom, table->contentInset().bottom);
    // The screen's top safe area is 4 points below the device's.
    EXPECT_EQ(screen->view()->safeAreaInsets().top, Screen::main().safeAreaInsets().top + 4);

    auto* button = payButton();
    // A corner radius of half the height gives the pay button round ends.
    EXPECT_EQ(button->layer().cornerRadius(), button->bounds().height() / 2);
    EXPECT_TRUE(button->clipsToBounds());
    auto fill = button->backgroundImage(controlStateDisabled);
    ASSERT_TRUE(fill);
    // The disabled state uses the same pay blue background, so the button looks the same when it
    // refuses taps.
    EXPECT_EQ(fill->colorAtPixel(0, 0), payBlueColor());
    EXPECT_EQ(button->titleColor(controlStateNormal), brandBlueColor());
    EXPECT_EQ(button->titleLabel().font(), Font::named("BrantwickSansApp-Regular", 16));
}

TEST_F(ParkingScreenTest, BackImageOpensANewMenu)
{
    auto screen = openParking();
    ASSERT_TRUE(driver.tap(driver.find("parking_back")));
    env.runUntilIdle();
    EXPECT_EQ(driver.topScreenClassName(), "MenuController");
    // The back image presents a new menu over the parking screen instead of dismissing it.
    EXPECT_EQ(screen->presentedViewController(), driver.topScreen());
}

} // namespace
