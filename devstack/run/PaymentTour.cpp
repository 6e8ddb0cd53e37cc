#include "devstack/run/PaymentTour.h"

#include "TOLVEN/parking/ParkingController.h"

#include "platform/ui/AlertController.h"

namespace devstack {

namespace {

using namespace platform::ui;
using tolven::ParkingController;

// The parking screen under whatever the tour looks at now.
std::shared_ptr<ParkingController> parkingScreen(Tour& tour)
{
    for (auto screen = tour.driver().topScreen(); screen; screen = screen->presentingViewController()) {
        if (auto parking = std::dynamic_pointer_cast<ParkingController>(screen))
            return parking;
    }
    return nullptr;
}

} // namespace

std::vector<TourStep> paymentTour(std::string cardPageUrl)
{
    std::vector<TourStep> steps;

    steps.push_back({ "card page", {},
        [cardPageUrl](Tour& tour) {
            auto screen = parkingScreen(tour);
            return screen && screen->payWebView && screen->payWebView->url() == cardPageUrl && !screen->payWebView->isLoading();
        },
        {}, [](Tour&) { return std::string("the payment gateway's card page takes the order's form"); } });

    steps.push_back({ "paid",
        [](Tour& tour) {
            auto screen = parkingScreen(tour);
            if (!screen || !screen->payWebView)
                return tour.fail("the payment page is gone");
            screen->payWebView->evaluateJavaScript("document.getElementById('pay').click()");
        },
        [](Tour& tour) { return tour.settledAlert() != nullptr; },
        "11-payment-success.png",
        [](Tour& tour) {
            auto alert = tour.settledAlert();
            return "the application answers \"" + alert->title().value_or("") + "\": " + alert->message().value_or("");
        } });

    steps.push_back({ "fees again",
        [](Tour& tour) {
            if (!tour.driver().tapAlertButton("확인"))
                tour.fail("the alert has no \"확인\"");
        },
        [](Tour& tour) {
            auto screen = parkingScreen(tour);
            return screen && tour.driver().topScreen() == screen && !screen->payWebView && screen->selectedRows.empty()
                && !screen->cost_list.empty();
        },
        {},
        [](Tour& tour) {
            return "the page closes and the screen shows " + std::to_string(parkingScreen(tour)->cost_list.size()) + " monthly fees again";
        } });

    return steps;
}

} // namespace devstack
