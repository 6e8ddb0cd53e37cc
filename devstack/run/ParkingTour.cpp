#include "devstack/run/ParkingTour.h"

#include "TOLVEN/parking/CostRowCell.h"
#include "TOLVEN/parking/ParkingController.h"

#include "platform/ui/AlertController.h"
#include "platform/ui/controls/PickerView.h"

namespace devstack {

namespace {

using namespace platform::ui;
using tolven::ParkingController;

// The car the user picks, the second of the seeded employee's.
constexpr int pickedCar = 1;

std::shared_ptr<ParkingController> parkingScreen(Tour& tour)
{
    return std::dynamic_pointer_cast<ParkingController>(tour.driver().topScreen());
}

std::string textOf(const std::weak_ptr<Label>& label)
{
    auto shown = label.lock();
    return shown && shown->text() ? *shown->text() : std::string();
}

std::string carShown(ParkingController& screen)
{
    auto field = screen.carNumberTextField.lock();
    return field && field->text() ? *field->text() : std::string();
}

bool tapRowBox(Tour& tour, ParkingController& screen, int row)
{
    auto table = screen.costTableView.lock();
    auto cell = table ? std::dynamic_pointer_cast<tolven::CostRowCell>(table->cellForRow({ 0, row })) : nullptr;
    auto box = cell ? cell->checkBoxView.lock() : nullptr;
    return box && tour.driver().tap(box.get());
}

} // namespace

std::vector<TourStep> parkingTour()
{
    std::vector<TourStep> steps;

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
        [](Tour& tour) {
            auto screen = parkingScreen(tour);
            return screen && !screen->cost_list.empty() && !carShown(*screen).empty();
        },
        "9-parking.png",
        [](Tour& tour) {
            auto screen = parkingScreen(tour);
            return "the parking screen shows car " + carShown(*screen) + " of " + std::to_string(screen->parking_list.size()) + " with "
                + std::to_string(screen->cost_list.size()) + " monthly fees";
        } });

    steps.push_back({ "car",
        [](Tour& tour) {
            auto screen = parkingScreen(tour);
            auto field = screen ? screen->carNumberTextField.lock() : nullptr;
            auto* picker = field ? dynamic_cast<PickerView*>(field->inputView().get()) : nullptr;
            if (!picker || !tour.driver().tap(field.get()) || !field->isFirstResponder())
                return tour.fail("the car field does not open its picker");
            if (picker->numberOfRows(0) <= pickedCar)
                return tour.fail("the picker has no second car");
            tour.driver().pickRow(*picker, pickedCar);
        },
        [](Tour& tour) {
            auto screen = parkingScreen(tour);
            auto field = screen ? screen->carNumberTextField.lock() : nullptr;
            return field && !field->isFirstResponder() && screen->cost_list.size() >= 2;
        },
        {},
        [](Tour& tour) {
            auto screen = parkingScreen(tour);
            return "the user picks car " + carShown(*screen) + ": " + std::to_string(screen->cost_list.size()) + " monthly fees";
        } });

    steps.push_back({ "total",
        [](Tour& tour) {
            auto screen = parkingScreen(tour);
            if (!screen || !tapRowBox(tour, *screen, 0) || !tapRowBox(tour, *screen, 1))
                tour.fail("the first two fees cannot be checked");
        },
        [](Tour& tour) {
            auto screen = parkingScreen(tour);
            return screen && screen->selectedRows.size() == 2 && textOf(screen->allCost) != "0";
        },
        "10-parking-total.png",
        [](Tour& tour) {
            auto screen = parkingScreen(tour);
            return "two months checked: " + textOf(screen->total_label) + " " + textOf(screen->allCost) + " " + textOf(screen->won_label);
        } });

    steps.push_back({ "pay",
        [](Tour& tour) {
            if (!tour.driver().tap(tour.driver().find("pay_button")))
                tour.fail("the pay button takes no tap");
        },
        [](Tour& tour) {
            auto screen = parkingScreen(tour);
            auto alert = std::dynamic_pointer_cast<AlertController>(tour.driver().topScreen());
            return (screen && screen->payWebView && !screen->payWebView->isHidden()) || (alert && !alert->isBeingPresented());
        },
        {},
        [](Tour& tour) {
            auto alert = std::dynamic_pointer_cast<AlertController>(tour.driver().topScreen());
            if (alert)
                return "the application answers \"" + alert->title().value_or("") + "\": " + alert->message().value_or("");
            return std::string("the backend takes the order and the payment page opens with its form");
        } });

    return steps;
}

} // namespace devstack
