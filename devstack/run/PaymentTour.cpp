/*
 * Builds the payment tour's steps, going on from the open payment web view. They wait for the view
 * to finish loading cardPageUrl, press the page's pay element through JavaScript, and confirm the
 * resulting alert. The tour ends back on the parking screen with its checks cleared and fees
 * reloaded.
 */
#include "devstack/run/PaymentTour.h"

#include "platform/ui/AlertController.h"
#include "platform/web/WebView.h"

namespace devstack {

namespace {

using namespace platform::ui;

// The payment page while it is on screen.
platform::WebView* paymentPage(Tour& tour)
{
    return dynamic_cast<platform::WebView*>(tour.driver().find("pay_web_view"));
}

} // namespace

std::vector<TourStep> paymentTour(std::string cardPageUrl)
{
    std::vector<TourStep> steps;

    steps.push_back({ "card page", {},
        [cardPageUrl](Tour& tour) {
            auto* page = paymentPage(tour);
            // Requires an exact URL match and a finished load, so any other URL or a page still
            // loading keeps the step waiting.
            return page && page->url() == cardPageUrl && !page->isLoading();
        },
        {}, [](Tour&) { return std::string("the payment gateway's card page takes the order's form"); } });

    steps.push_back({ "paid",
        [](Tour& tour) {
            auto* page = paymentPage(tour);
            if (!page)
                return tour.fail("the payment page is gone");
            // Clicks the element with id pay inside the page through script rather than through
            // the driver's taps.
            page->evaluateJavaScript("document.getElementById('pay').click()");
        },
        [](Tour& tour) { return tour.settledAlert() != nullptr; }, "11-payment-success.png",
        [](Tour& tour) {
            auto alert = tour.settledAlert();
            // The check passes only with a settled alert, so alert is not null here.
            return "the application answers \"" + alert->title().value_or("") + "\": " + alert->message().value_or("");
        } });

    steps.push_back({ "fees again",
        [](Tour& tour) {
            if (!tour.driver().tapAlertButton("확인"))
                tour.fail("the alert has no \"확인\"");
        },
        [](Tour& tour) {
            // No checked rows and no web view show that the parking screen started over after the
            // payment.
            return tour.driver().topScreenClassName() == "ParkingController" && !paymentPage(tour)
                && tour.checkedCount("cost_row_check") == 0 && !tour.driver().findAll("cost_fee").empty();
        },
        {},
        [](Tour& tour) {
            return "the page closes and the screen shows " + std::to_string(tour.driver().findAll("cost_fee").size())
                + " monthly fees again";
        } });

    return steps;
}

} // namespace devstack
