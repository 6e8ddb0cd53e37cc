#include "ParkingFixture.h"

#include "platform/ui/Screen.h"
#include "platform/ui/graphics/Image.h"

#include <nlohmann/json.hpp>

#include <limits>

using namespace tolven;
using namespace tolven::testing;
using namespace platform::ui;

namespace {

using nlohmann::json;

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
    EXPECT_EQ(screen->carNumberTextField.lock()->text(), kFirstCar);
    EXPECT_EQ(screen->carNumberTextField.lock()->inputView()->className(), "PickerView");
    EXPECT_EQ(static_cast<PickerView&>(*screen->carNumberTextField.lock()->inputView()).selectedRow(0), 0);
    EXPECT_EQ(shownRows(*screen), (std::vector<ShownRow> { { "P3", "2024.3", "20", "50,000" }, { "P3", "2024.4", "18", "45,000" },
                                       { "P3", "2024.5", "20", "50,000" } }));
    EXPECT_EQ(total(*screen), "0");
    EXPECT_FALSE(payButtonTakesTaps(*screen));
    EXPECT_EQ(screen->costBtn.lock()->accessibilityTraits(), accessibilityTraitButton | accessibilityTraitNotEnabled);
    EXPECT_FALSE(header(*screen)->isAllSelected);

    auto cars = requests(kCarsPath);
    ASSERT_EQ(cars.size(), 1u);
    EXPECT_EQ(cars[0].query, "employeeNumber=20190123");
    EXPECT_EQ(cars[0].header("User-Token"), kKimUserToken);
    auto fees = requests(kFeesPath);
    ASSERT_EQ(fees.size(), 1u);
    EXPECT_EQ(fees[0].query, "driverType=MEM&employeeNumber=20190123&lateType=ALL&parkingLotCode=ALL");
    EXPECT_EQ(fees[0].header("User-Token"), kKimUserToken);

    // Another car filters the rows already held: nothing is asked again.
    ASSERT_TRUE(pickCar(*screen, 2));
    EXPECT_EQ(screen->carNumberTextField.lock()->text(), kThirdCar);
    EXPECT_FALSE(screen->carNumberTextField.lock()->isFirstResponder());
    EXPECT_EQ(defaults().stringForKey(ParkingController::lastCarKey), kThirdCar);
    // A fee sent as text shows 0; a month sent as a fraction shows as month 0.
    EXPECT_EQ(shownRows(*screen), (std::vector<ShownRow> { { "B2", "2024.5", "", "20,000" }, { "B2", "2024.4", "", "0" },
                                       { "B2", "2024.0", "", "15,000" } }));
    EXPECT_EQ(requests(kFeesPath).size(), 1u);
}

TEST_F(ParkingScreenTest, TheRememberedCarIsChosenWhileItIsStillRegistered)
{
    defaults().setString(ParkingController::lastCarKey, kThirdCar);
    auto screen = openParking();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->carNumberTextField.lock()->text(), kThirdCar);
    EXPECT_EQ(static_cast<PickerView&>(*screen->carNumberTextField.lock()->inputView()).selectedRow(0), 2);
    EXPECT_EQ(shownRows(*screen).size(), 3u);

    defaults().setString(ParkingController::lastCarKey, "99허9999");
    auto later = openParking();
    EXPECT_EQ(later->carNumberTextField.lock()->text(), kFirstCar);
    EXPECT_EQ(defaults().stringForKey(ParkingController::lastCarKey), "99허9999");
    ASSERT_TRUE(pickCar(*later, 1));
    EXPECT_EQ(defaults().stringForKey(ParkingController::lastCarKey), kSecondCar);
    EXPECT_EQ(shownRows(*later), (std::vector<ShownRow> { { "P1", "2024.4", "", "30,000" }, { "P1", "2024.5", "", "32,500" } }));
}

TEST_F(ParkingScreenTest, WithoutACarNumberEveryRowIsShown)
{
    for (const char* cars : { R"({"content": []})", R"({"content": null})", R"({"time": "x"})" }) {
        SCOPED_TRACE(cars);
        answer(kCarsPath, cars);
        auto screen = openParking();
        auto field = screen->carNumberTextField.lock();
        EXPECT_EQ(field->text().value_or(""), "");
        EXPECT_FALSE(pickCar(*screen, 0)) << "the picker opened without cars";
        EXPECT_EQ(requests(kFeesPath).back().query, "driverType=MEM&employeeNumber=20190123&lateType=ALL&parkingLotCode=ALL");
        EXPECT_EQ(shownRows(*screen).size(), 8u);
    }

    // A first car without a number: the field stays empty, and picking it remembers "".
    answer(kCarsPath, R"({"content": [{"no": 1, "carName": "무번호"}, "not a car", {"carNumber": "34나5678"}]})");
    auto screen = openParking();
    EXPECT_EQ(screen->carNumberTextField.lock()->text().value_or(""), "");
    EXPECT_EQ(screen->parking_list.size(), 2u);
    ASSERT_TRUE(pickCar(*screen, 1));
    EXPECT_EQ(shownRows(*screen).size(), 2u);
    ASSERT_TRUE(pickCar(*screen, 0));
    EXPECT_EQ(defaults().stringForKey(ParkingController::lastCarKey), "");
    EXPECT_EQ(shownRows(*screen).size(), 8u);
}

TEST_F(ParkingScreenTest, FailedLoadsAreLoggedAndLeaveTheScreenAsItWas)
{
    gateway->faults().set(kCarsPath, devstack::EndpointFault::withStatus(500, 1));
    auto screen = openParking();
    EXPECT_TRUE(consoleHas("parking list error: Response status code was unacceptable: 500."));
    EXPECT_TRUE(requests(kFeesPath).empty());
    EXPECT_EQ(screen->carNumberTextField.lock()->text().value_or(""), "");

    gateway->faults().set(kCarsPath, devstack::EndpointFault::notJson());
    openParking();
    auto parseError = std::find_if(console.begin(), console.end(), [](const auto& line) { return line.starts_with("parking parse error: "); });
    EXPECT_NE(parseError, console.end());
    EXPECT_TRUE(requests(kFeesPath).empty());

    gateway->faults().clear(kCarsPath);
    gateway->faults().set(kFeesPath, devstack::EndpointFault::notJson());
    auto notJson = openParking();
    EXPECT_EQ(notJson->carNumberTextField.lock()->text(), kFirstCar);
    EXPECT_TRUE(std::any_of(console.begin(), console.end(), [](const auto& line) { return line.starts_with("cost parse error: "); }));
    EXPECT_TRUE(shownRows(*notJson).empty());
}

TEST_F(ParkingScreenTest, RowsShowAreaMonthDaysAndFeeByTheirRules)
{
    answer(kFeesPath, feeAnswer({
        json { { "carNumber", kFirstCar }, { "parkingLotCode", " p3 " }, { "parkingYear", 2024 }, { "parkingMonth", 6 } },
        json { { "carNumber", kFirstCar }, { "parkingLotCode", "P1" }, { "parkingYear", 2024 }, { "parkingMonth", 7 }, { "parkingCount", 9 },
            { "cost", 1234567 } },
        json { { "carNumber", kFirstCar }, { "parkingYear", 2024 }, { "parkingMonth", 8 }, { "parkingCount", 3 }, { "cost", 100 } },
        json { { "carNumber", kFirstCar }, { "parkingLotCode", "\u00a0P3\n" }, { "parkingCount", 4 }, { "cost", "100" } },
        json { { "carNumber", std::string(kFirstCar) + " " }, { "cost", 5 } },
        json { { "carNumber", kSecondCar }, { "cost", 6 } },
        json("not a row"),
    }));
    auto screen = openParking();
    EXPECT_EQ(shownRows(*screen), (std::vector<ShownRow> { { " p3 ", "2024.6", "0", "0" }, { "P1", "2024.7", "", "1,234,567" },
                                       { "-", "2024.8", "", "100" }, { "\u00a0P3\n", "0.0", "4", "0" }, { "-", "0.0", "", "5" } }));
}

TEST_F(ParkingScreenTest, CarNumbersWithSpacesAtTheirEndsKeepTheirRows)
{
    answer(kCarsPath, R"({"content": [{"carNumber": " 12가3456 "}, {"carNumber": "  "}]})");
    answer(kFeesPath, feeAnswer({ feeRow(" 12가3456 ", 30000, 4), feeRow("12가3456\n", 20000, 5), feeRow(kSecondCar, 10000, 6) }));
    auto screen = openParking();
    EXPECT_EQ(screen->carNumberTextField.lock()->text(), " 12가3456 ");
    EXPECT_EQ(shownRows(*screen), (std::vector<ShownRow> { { "P3", "2024.4", "4", "30,000" }, { "P3", "2024.5", "5", "20,000" } }));

    // A number of spaces alone filters nothing out.
    ASSERT_TRUE(pickCar(*screen, 1));
    EXPECT_EQ(shownRows(*screen).size(), 3u);
}

TEST_F(ParkingScreenTest, OverlappingFeeLoadsShowEachMonthOnce)
{
    answer(kFeesPath, feeAnswer({ feeRow(kFirstCar, 30000, 4), feeRow(kFirstCar, 20000, 5) }));
    auto screen = openParking();
    // Two reloads close together: both requests leave before either answer lands.
    screen->fetchCostList(kKimNumber);
    screen->fetchCostList(kKimNumber);
    settle();
    ASSERT_EQ(requests(kFeesPath).size(), 3u);
    EXPECT_EQ(shownRows(*screen), (std::vector<ShownRow> { { "P3", "2024.4", "4", "30,000" }, { "P3", "2024.5", "5", "20,000" } }));
    ASSERT_TRUE(tapSelectAll(*screen));
    EXPECT_EQ(total(*screen), "50,000");
}

TEST_F(ParkingScreenTest, AFailedFeeLoadLeavesItsRowsUncheckedAndNothingToPay)
{
    answer(kFeesPath, feeAnswer({ feeRow(kFirstCar, 30000, 4), feeRow(kFirstCar, 20000, 5) }));
    auto screen = openParking();
    ASSERT_TRUE(tapSelectAll(*screen));
    EXPECT_EQ(total(*screen), "50,000");

    gateway->faults().set(kFeesPath, devstack::EndpointFault::withStatus(500));
    screen->fetchParkingList();
    settle();
    EXPECT_TRUE(consoleHas("cost list error: Response status code was unacceptable: 500."));
    EXPECT_TRUE(screen->selectedRows.empty());
    EXPECT_EQ(shownRows(*screen), (std::vector<ShownRow> { { "P3", "2024.4", "4", "30,000" }, { "P3", "2024.5", "5", "20,000" } }));
    EXPECT_EQ(total(*screen), "0");
    EXPECT_FALSE(payButtonTakesTaps(*screen));
    EXPECT_FALSE(header(*screen)->isAllSelected);

    // A box checks its row as it shows it.
    ASSERT_TRUE(tapRowBox(*screen, 1));
    EXPECT_TRUE(shownRows(*screen)[1].checked);
    EXPECT_EQ(total(*screen), "20,000");
}

TEST_F(ParkingScreenTest, AFeeAnswerWithoutAnObjectEmptiesTheTableButOneNotJsonKeepsIt)
{
    struct Case {
        const char* body;
        bool rowsStay;
    };
    const Case cases[] = {
        { "", false },
        { "[1, 2]", false },
        { R"("content")", false },
        { R"({"content": 5})", false },
        { "{content: []}", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        gateway->faults().clear(kFeesPath);
        auto screen = openParking();
        ASSERT_EQ(shownRows(*screen).size(), 3u);
        answer(kFeesPath, c.body);
        screen->fetchCostList(kKimNumber);
        settle();
        EXPECT_EQ(shownRows(*screen).size(), c.rowsStay ? 3u : 0u);
    }
}

TEST_F(ParkingScreenTest, TitlesRowsAndCarsInTheirFontsAndAlignments)
{
    auto screen = openParking();
    auto titles = header(*screen);
    auto first = row(*screen, 0);
    auto field = screen->carNumberTextField.lock();
    ASSERT_TRUE(titles && first);
    ASSERT_TRUE(driver.tap(field.get()));
    driver.window();
    auto& picker = static_cast<PickerView&>(*field->inputView());

    using enum TextAlignment;
    struct Case {
        const char* name;
        std::shared_ptr<Label> label;
        double size;
        TextAlignment alignment;
    };
    const Case cases[] = {
        { "area title", titles->areaKoLabel.lock(), 14, left },
        { "area title in English", titles->areaEnLabel.lock(), 12, left },
        { "month title", titles->monKoLabel.lock(), 14, left },
        { "month title in English", titles->monEnLabel.lock(), 12, left },
        { "days title", titles->daysKoLabel.lock(), 14, center },
        { "days title in English", titles->daysEnLabel.lock(), 12, center },
        { "fee title", titles->feeKoLabel.lock(), 14, right },
        { "fee title in English", titles->feeEnLabel.lock(), 12, right },
        { "area", first->areaLabel.lock(), 14, left },
        { "month", first->monLabel.lock(), 14, left },
        { "days", first->daysLabel.lock(), 14, center },
        { "fee", first->feeLabel.lock(), 14, right },
        { "picker row", std::dynamic_pointer_cast<Label>(picker.viewForRow(1, 0)), 15, center },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.label);
        EXPECT_EQ(c.label->font(), Font::named("BrantwickSansApp-Regular", c.size));
        EXPECT_EQ(c.label->textAlignment(), c.alignment);
    }
    EXPECT_EQ(std::dynamic_pointer_cast<Label>(picker.viewForRow(1, 0))->text(), kSecondCar);

    // The open picker shows in a thicker outline.
    EXPECT_EQ(field->layer().borderWidth(), 2);
    EXPECT_EQ(field->layer().borderColor(), screen->brandBlue.withAlphaComponent(0.95));
    driver.pickRow(picker, 1);
    EXPECT_EQ(field->layer().borderWidth(), 1);
    EXPECT_EQ(field->layer().borderColor(), screen->brandBlue);
}

TEST_F(ParkingScreenTest, CheckedRowsMakeTheTotalAndThePayButtonFollowIt)
{
    answer(kFeesPath, feeAnswer({ feeRow(kFirstCar, 30000, 4), feeRow(kFirstCar, 20000, 5) }));
    auto screen = openParking();
    ASSERT_TRUE(tapRowBox(*screen, 0));
    EXPECT_EQ(total(*screen), "30,000");
    EXPECT_FALSE(header(*screen)->isAllSelected);
    ASSERT_TRUE(tapRowBox(*screen, 1));
    EXPECT_EQ(total(*screen), "50,000");
    EXPECT_TRUE(payButtonTakesTaps(*screen));
    EXPECT_EQ(screen->costBtn.lock()->accessibilityTraits(), accessibilityTraitButton);
    // Every row checked one by one checks the header's box, and one unchecked unchecks it.
    EXPECT_TRUE(header(*screen)->isAllSelected);
    ASSERT_TRUE(tapRowBox(*screen, 0));
    EXPECT_FALSE(header(*screen)->isAllSelected);
    EXPECT_EQ(total(*screen), "20,000");
    ASSERT_TRUE(tapRowBox(*screen, 1));
    EXPECT_EQ(total(*screen), "0");
    EXPECT_FALSE(payButtonTakesTaps(*screen));
    EXPECT_EQ(screen->costBtn.lock()->accessibilityTraits(), accessibilityTraitButton | accessibilityTraitNotEnabled);
    // The look stays the same whether or not it takes taps.
    EXPECT_TRUE(screen->costBtn.lock()->isEnabled());

    ASSERT_TRUE(tapSelectAll(*screen));
    EXPECT_EQ(shownRows(*screen), (std::vector<ShownRow> { { "P3", "2024.4", "4", "30,000", true }, { "P3", "2024.5", "5", "20,000", true } }));
    EXPECT_EQ(total(*screen), "50,000");
    ASSERT_TRUE(tapSelectAll(*screen));
    EXPECT_EQ(total(*screen), "0");
    EXPECT_FALSE(shownRows(*screen)[0].checked);

    // Picking the car already shown starts its selection over.
    ASSERT_TRUE(tapRowBox(*screen, 1));
    ASSERT_TRUE(pickCar(*screen, 0));
    EXPECT_EQ(total(*screen), "0");
    EXPECT_TRUE(screen->selectedRows.empty());
    EXPECT_FALSE(shownRows(*screen)[1].checked);

    // Select-all on a car without fees selects nothing.
    ASSERT_TRUE(pickCar(*screen, 1));
    EXPECT_TRUE(shownRows(*screen).empty());
    ASSERT_TRUE(tapSelectAll(*screen));
    EXPECT_EQ(total(*screen), "0");
    EXPECT_FALSE(header(*screen)->isAllSelected);
    EXPECT_TRUE(screen->selectedRows.empty());
}

TEST_F(ParkingScreenTest, TotalsBeyondSixtyFourBitsStayAtTheLimit)
{
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    answer(kFeesPath, feeAnswer({ feeRow(kFirstCar, largest, 4), feeRow(kFirstCar, 1, 5), feeRow(kFirstCar, largest, 6) }));
    auto screen = openParking();
    ASSERT_TRUE(tapSelectAll(*screen));
    EXPECT_EQ(screen->selectedTotal(), largest);
    EXPECT_EQ(total(*screen), "9,223,372,036,854,775,807");
    ASSERT_TRUE(tapRowBox(*screen, 0));
    ASSERT_TRUE(tapRowBox(*screen, 2));
    EXPECT_EQ(total(*screen), "1");

    answer(kFeesPath, feeAnswer({ feeRow(kFirstCar, std::numeric_limits<std::int64_t>::min(), 4), feeRow(kFirstCar, -5, 5) }));
    auto negative = openParking();
    ASSERT_TRUE(tapSelectAll(*negative));
    EXPECT_EQ(negative->selectedTotal(), std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(payButtonTakesTaps(*negative));
}

TEST_F(ParkingScreenTest, PartnersAskForPartnerRates)
{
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
    driver.window();
    auto bar = screen->bottomBar.lock();
    EXPECT_EQ(screen->bottomBarTopFadeView->superview(), bar.get());
    EXPECT_EQ(screen->bottomBarTopFadeView->frame(), (Rect { 0, 0, bar->bounds().width(), 12 }));
    EXPECT_EQ(screen->bottomBarTopFadeGradient->name(), "bottomTopGradient");
    EXPECT_EQ(screen->bottomBarTopFadeGradient->frame(), screen->bottomBarTopFadeView->bounds());
    EXPECT_EQ(screen->bottomBarTopFadeGradient->colors.front(), Color::black().withAlphaComponent(0.05));
    EXPECT_EQ(screen->bottomBarTopDivider->name(), "bottomBarTopDivider");
    EXPECT_EQ(screen->bottomBarTopDivider->superlayer(), &bar->layer());
    EXPECT_EQ(screen->bottomBarTopDivider->frame(), (Rect { 0, 0, bar->bounds().width(), 1 / Screen::main().scale() }));
    // Below the last row there is room for the bar, the home indicator and 12 points more.
    auto table = screen->costTableView.lock();
    EXPECT_EQ(table->contentInset().bottom, screen->view()->safeAreaInsets().bottom + bar->bounds().height() + 12);
    EXPECT_EQ(table->verticalScrollIndicatorInsets().bottom, table->contentInset().bottom);
    EXPECT_EQ(screen->view()->safeAreaInsets().top, Screen::main().safeAreaInsets().top + 4);

    auto button = screen->costBtn.lock();
    EXPECT_EQ(button->layer().cornerRadius(), button->bounds().height() / 2);
    EXPECT_TRUE(button->clipsToBounds());
    auto fill = button->backgroundImage(controlStateDisabled);
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->colorAtPixel(0, 0), screen->payBlue);
    EXPECT_EQ(button->titleColor(controlStateNormal), screen->brandBlue);
    EXPECT_EQ(button->titleLabel().font(), Font::named("BrantwickSansApp-Regular", 16));
}

TEST_F(ParkingScreenTest, BackImageOpensANewMenu)
{
    auto screen = openParking();
    ASSERT_TRUE(driver.tap(driver.find("parking_back")));
    env.runUntilIdle();
    EXPECT_EQ(driver.topScreenClassName(), "MenuController");
    EXPECT_EQ(screen->presentedViewController(), driver.topScreen());
}

} // namespace
