/*
 * Builds the parking tour's steps. From the card screen it opens the menu, then the parking
 * screen, picks the second car in the car field's picker, checks the first two fee rows and taps
 * pay. Small helpers read the screen through the tour driver by view identifier. A shared counter
 * carries the picker's row count from the car step's action to its description. An action fails
 * the tour when the view it needs is missing or a tap is refused.
 */
#include "devstack/run/ParkingTour.h"

#include "platform/ui/AlertController.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/TextField.h"

#include <memory>

namespace devstack {

namespace {

using namespace platform::ui;

// The car the user picks, the second of the seeded employee's.
constexpr int pickedCar = 1;

bool onParkingScreen(Tour& tour)
{
    // Compares only the top screen's class name; unlike a settled check, it does not wait for a
    // presentation to end.
    return tour.driver().topScreenClassName() == "ParkingController";
}

TextField* carField(Tour& tour)
{
    return dynamic_cast<TextField*>(tour.driver().find("car_field"));
}

std::string carShown(Tour& tour)
{
    auto* field = carField(tour);
    // A missing field and a field with no text both give an empty string, which the parking step
    // reads as not loaded yet.
    return field && field->text() ? *field->text() : std::string();
}

// The monthly fees the table shows.
std::size_t feesShown(Tour& tour)
{
    // The parking step waits for more than zero of these, the car step for at least two.
    return tour.driver().findAll("cost_fee").size();
}

bool tapRowBox(Tour& tour, std::size_t row)
{
    auto boxes = tour.driver().findAll("cost_row_check");
    // The bounds test comes first, so a missing row returns false instead of indexing past the
    // end; row 0 is the first box.
    return row < boxes.size() && tour.driver().tap(boxes[row]);
}

} // namespace

std::vector<TourStep> parkingTour()
{
    std::vector<TourStep> steps;
    // The cars the picker offers, counted when it opens.
    auto cars = std::make_shared<int>(0);

    steps.push_back({ "menu",
        [](Tour& tour) {
            if (!tour.driver().tap(tour.driver().find("menu")))
                tour.fail("the home screen has no menu to tap");
        },
        [](Tour& tour) { return tour.driver().topScreenClassName() == "MenuController"; }, {},
        [](Tour&) { return std::string("the menu opens over the card"); } });

    steps.push_back({ "parking",
        [](Tour& tour) {
            if (!tour.driver().tap(tour.driver().find("menu_parking")))
                tour.fail("the menu has no parking item to tap");
        },
        [](Tour& tour) { return onParkingScreen(tour) && feesShown(tour) > 0 && !carShown(tour).empty(); },
        "9-parking.png",
        [](Tour& tour) {
            return "the parking screen shows car " + carShown(tour) + " with " + std::to_string(feesShown(tour))
                + " monthly fees";
        } });

    steps.push_back({ "car",
        [cars](Tour& tour) {
            auto* field = carField(tour);
            // The field must be first responder after the tap, which is how the step knows its
            // picker is open.
            if (!field || !tour.driver().tap(field) || !field->isFirstResponder())
                return tour.fail("the car field does not open its picker");
            auto* picker = dynamic_cast<PickerView*>(tour.driver().find("car_picker"));
            if (!picker)
                return tour.fail("the car field opens no picker");
            *cars = picker->numberOfRows(0);
            // With pickedCar at 1, a picker with one car gives *cars 1, which is not above 1, so
            // the tour fails.
            if (*cars <= pickedCar)
                return tour.fail("the picker has no second car");
            if (!tour.driver().pickRow(*picker, pickedCar))
                return tour.fail("the picker does not turn to the second car");
        },
        [](Tour& tour) {
            auto* field = carField(tour);
            // The field giving up first responder marks the pick as done. At least two fees must
            // then be shown for the total step to check rows 0 and 1.
            return field && !field->isFirstResponder() && feesShown(tour) >= 2;
        },
        {},
        [cars](Tour& tour) {
            return "the user picks car " + carShown(tour) + " of " + std::to_string(*cars) + ": "
                + std::to_string(feesShown(tour)) + " monthly fees";
        } });

    steps.push_back({ "total",
        [](Tour& tour) {
            // Evaluation short-circuits, so when the first box cannot be tapped the second is not
            // tried; one message covers every case.
            if (!onParkingScreen(tour) || !tapRowBox(tour, 0) || !tapRowBox(tour, 1))
                tour.fail("the first two fees cannot be checked");
        },
        [](Tour& tour) { return tour.checkedCount("cost_row_check") == 2 && tour.textOf("total_amount") != "0"; },
        "10-parking-total.png",
        [](Tour& tour) {
            return "two months checked: " + tour.textOf("total_caption") + " " + tour.textOf("total_amount") + " "
                + tour.textOf("total_unit");
        } });

    steps.push_back({ "pay",
        [](Tour& tour) {
            if (!tour.driver().tap(tour.driver().find("pay_button")))
                tour.fail("the pay button takes no tap");
        },
        [](Tour& tour) { return tour.driver().find("pay_web_view") != nullptr || tour.settledAlert() != nullptr; }, {},
        [](Tour& tour) {
            // The pay step's check accepts either a pay_web_view or a settled alert, so this tells
            // them apart. With an alert it quotes the title and message, each empty when absent.
            auto alert = tour.settledAlert();
            if (alert)
                return "the application answers \"" + alert->title().value_or("")
                    + "\": " + alert->message().value_or("");
            return std::string("the backend takes the order and the payment page opens with its form");
        } });

    return steps;
}

} // namespace devstack
