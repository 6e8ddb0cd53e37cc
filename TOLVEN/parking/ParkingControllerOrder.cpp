// The pay button, the fee order and the hand-over to the payment page.
#include "TOLVEN/parking/ParkingAnswers.h"
#include "TOLVEN/parking/ParkingController.h"
#include "TOLVEN/parking/PaymentPage.h"
#include "TOLVEN/parking/PaymentBlackout.h"
#include "TOLVEN/signin/AppSession.h"
#include "TOLVEN/signin/BackendServices.h"
#include "TOLVEN/signin/SecretMasking.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"

#include <nlohmann/json.hpp>

namespace tolven {

using namespace platform::ui;
using platform::DispatchQueue;

// The pay button's only action; every check lives in requestPayment, so each path to an order
// passes the same tests.
void ParkingController::tapCostBtn()
{
    requestPayment();
}

void ParkingController::requestPayment()
{
    // A second tap while an order waits is dropped, and so is a tap with nothing checked:
    // selectedTotal is 0 then, and because that sum is clamped, no negative total can be ordered
    // either.
    if (orderInFlight_ || selectedTotal() < 1)
        return;
    // The blackout is judged by the platform clock at the moment of the tap. The alert only
    // informs, and the selection stays as it was.
    if (isInPaymentBlackout(platform::clock().now())) {
        auto alert = std::make_shared<AlertController>(blackoutTitle, blackoutMessage, AlertControllerStyle::alert);
        alert->addAction(std::make_shared<AlertAction>("확인", AlertActionStyle::defaultStyle));
        present(alert, true);
        return;
    }
    sendOrderRequest();
}

void ParkingController::sendOrderRequest()
{
    // The set keeps the checked rows sorted and unique, so the order lists each row once, in
    // ascending order.
    std::vector<std::int64_t> rows(selectedRows.begin(), selectedRows.end());
    ParkingFeeRequest order { AppSession::shared().sabun, makeCostDataList(rows, cost_list) };
    // Cleared only in handleOrderResponse, and only while the screen still lives.
    orderInFlight_ = true;
    backend::feeOrder(url, nlohmann::json(order))
        ->onJSONResponse(
            DispatchQueue::main(), [weak = weakSelf(), order](const platform::DataResponse<nlohmann::json>& response) {
                handleOrderResponse(weak, response, order);
            });
}

void ParkingController::handleOrderResponse(const std::weak_ptr<ParkingController>& screen,
    const platform::DataResponse<nlohmann::json>& response, const ParkingFeeRequest& order)
{
    // Logging comes before the lock, so the request is recorded even when the screen is gone. The
    // headers pass through the masking helper.
    platform::console(response.request ? response.request->url : "nil");
    platform::console(response.request ? describeHeadersMasked(response.request->headers) : "nil");
    platform::console(nlohmann::json(order).dump());
    auto self = screen.lock();
    if (!self)
        return;
    // Cleared on every answer, failed or not, so a later tap can order again.
    self->orderInFlight_ = false;
    // The failure alert's button closes the payment page, empties the selection and asks for cars
    // and fees again.
    auto presentFailure = [&self, &screen] {
        auto alert
            = std::make_shared<AlertController>(orderFailureTitle, orderFailureMessage, AlertControllerStyle::alert);
        alert->addAction(
            std::make_shared<AlertAction>("확인", AlertActionStyle::defaultStyle, [weak = screen](AlertAction&) {
                if (auto self = weak.lock())
                    self->finishPaymentAndReload();
            }));
        self->present(alert, true);
    };
    if (!response.result)
        return presentFailure();
    const auto& answer = response.result.value();
    platform::console(maskPaymentOrder(answer.dump()));
    auto orderObject = parkingAnswers::orderObjectOf(answer);
    // An answer without an order object ends quietly: there is no alert and no reload, and the
    // selection stays.
    if (!orderObject)
        return;
    auto html = PaymentPage::makePaymentFormHTML(*orderObject);
    // A NUL cannot stand in an HTML page: the engine would read another
    // character there, and the gateway would be sent a value other than the
    // one ordered.
    if (html.find('\0') != std::string::npos) {
        platform::console("payment form holds a NUL character");
        return presentFailure();
    }
    // The page opens on a later turn of the main queue, after this completion has returned.
    DispatchQueue::main().async([screen, html] {
        if (auto self = screen.lock())
            self->showPaymentPage(html);
    });
}

void ParkingController::showPaymentPage(const std::string& html)
{
    if (Application::shared().applicationState() == ApplicationState::active) {
        paymentPage_->open(html);
        return;
    }
    DispatchQueue::main().asyncAfter(inactivePageDelay, [weak = weakSelf(), html] {
        if (auto self = weak.lock())
            self->paymentPage_->open(html);
    });
}

void ParkingController::finishPaymentAndReload()
{
    paymentPage_->close();
    selectedRows.clear();
    applyCarFilter();
    fetchParkingList();
}

} // namespace tolven
