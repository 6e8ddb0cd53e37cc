// The pay button, the fee order and the hand-over to the payment page.
#include "TOLVEN/parking/ParkingAnswers.h"
#include "TOLVEN/parking/ParkingController.h"
#include "TOLVEN/parking/PaymentBlackout.h"
#include "TOLVEN/signin/AppSession.h"
#include "TOLVEN/signin/BackendServices.h"
#include "TOLVEN/signin/SecretMasking.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"

namespace tolven {

using namespace platform::ui;
using platform::DispatchQueue;

namespace {

// A value for an attribute between double quotes.
std::string escapedAttribute(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '"': escaped += "&quot;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace

void ParkingController::tapCostBtn()
{
    requestPayment();
}

void ParkingController::requestPayment()
{
    if (selectedTotal() < 1)
        return;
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
    std::vector<std::int64_t> rows(selectedRows.begin(), selectedRows.end());
    ParkingFeeRequest order { AppSession::shared().sabun, makeCostDataList(rows, cost_list) };
    backend::feeOrder(url, nlohmann::json(order))
        ->onJSONResponse(DispatchQueue::main(), [weak = weakSelf(), order](const platform::DataResponse<nlohmann::json>& response) {
            handleOrderResponse(weak, response, order);
        });
}

void ParkingController::handleOrderResponse(const std::weak_ptr<ParkingController>& screen,
    const platform::DataResponse<nlohmann::json>& response, const ParkingFeeRequest& order)
{
    platform::console(response.request ? response.request->url : "nil");
    platform::console(response.request ? describeHeadersMasked(response.request->headers) : "nil");
    platform::console(nlohmann::json(order).dump());
    auto self = screen.lock();
    if (!self)
        return;
    if (!response.result) {
        auto alert = std::make_shared<AlertController>(orderFailureTitle, orderFailureMessage, AlertControllerStyle::alert);
        alert->addAction(std::make_shared<AlertAction>("확인", AlertActionStyle::defaultStyle, [weak = screen](AlertAction&) {
            if (auto self = weak.lock())
                self->finishPaymentAndReload();
        }));
        self->present(alert, true);
        return;
    }
    const auto& answer = response.result.value();
    platform::console(answer.dump());
    auto orderObject = parkingAnswers::orderObjectOf(answer);
    if (!orderObject)
        return;
    auto html = self->makePaymentFormHTML(*orderObject);
    DispatchQueue::main().async([screen, html] {
        if (auto self = screen.lock())
            self->showPaymentPage(html);
    });
}

void ParkingController::showPaymentPage(const std::string& html)
{
    if (Application::shared().applicationState() == ApplicationState::active) {
        loadPaymentHTML(html);
        return;
    }
    DispatchQueue::main().asyncAfter(inactivePageDelay, [weak = weakSelf(), html] {
        if (auto self = weak.lock())
            self->loadPaymentHTML(html);
    });
}

void ParkingController::loadPaymentHTML(const std::string& html)
{
    setupPayWebView();
    if (!payWebView)
        return;
    view()->bringSubviewToFront(*payWebView);
    payWebView->setHidden(false);
    payWebView->setOpaque(false);
    payWebView->setBackgroundColor(Color::systemBackground());
    payWebView->loadHTMLString(html, std::nullopt);
}

std::string ParkingController::orderValueText(const std::string& key, const nlohmann::json& order)
{
    auto found = order.find(key);
    if (found == order.end())
        return "";
    return found->is_string() ? found->get<std::string>() : found->dump();
}

std::string ParkingController::makePaymentFormHTML(const nlohmann::json& order) const
{
    // FIXME: the gateway's script and its return and stop addresses come
    // with the payment page; until then the page holds the order's form only.
    std::string html = "<html lang=\"ko\">\n<body>\n  <form id=\"tranMgr\" name=\"tranMgr\" method=\"post\">\n";
    const std::pair<const char*, const char*> fields[] = { { "Amt", "amt" }, { "Moid", "moid" }, { "Mid", "mid" },
        { "BuyerName", "buyerName" }, { "BuyerTel", "buyerTel" }, { "BuyerEmail", "buyerEmail" }, { "VbankExpDate", "vbankExpDate" },
        { "EncryptData", "encryptData" }, { "GoodsCl", "goodsCl" }, { "EdiDate", "ediDate" } };
    for (const auto& [name, key] : fields)
        html += std::string("    <input type=\"hidden\" name=\"") + name + "\" value=\"" + escapedAttribute(orderValueText(key, order)) + "\"/>\n";
    return html + "  </form>\n</body>\n</html>";
}

void ParkingController::setupPayWebView()
{
    if (payWebView)
        return;
    // FIXME: the payment flow (the page's navigation and script delegates,
    // and the script that blanks the return page) comes with the payment page.
    platform::WebViewConfiguration configuration;
    configuration.defaultWebpagePreferences.allowsContentJavaScript = true;
    configuration.preferences.javaScriptCanOpenWindowsAutomatically = true;
    configuration.websiteDataStore = platform::WebsiteDataStore::defaultDataStore();
    auto page = std::make_shared<platform::WebView>(Rect {}, std::move(configuration));
    page->setOpaque(false);
    page->setBackgroundColor(Color::systemBackground());
    page->setAccessibilityIdentifier("pay_web_view");
    page->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto& root = *view();
    root.addSubview(page);
    LayoutConstraint::activate({ page->topAnchor().constraintEqualTo(root.safeAreaLayoutGuide().topAnchor()),
        page->leadingAnchor().constraintEqualTo(root.leadingAnchor()), page->trailingAnchor().constraintEqualTo(root.trailingAnchor()),
        page->bottomAnchor().constraintEqualTo(root.bottomAnchor()) });
    payWebView = page;
}

void ParkingController::closePayWebView()
{
    if (!payWebView)
        return;
    payWebView->setHidden(true);
    payWebView->setNavigationDelegate({});
    payWebView->setUIDelegate({});
    payWebView->removeFromSuperview();
    payWebView.reset();
}

void ParkingController::finishPaymentAndReload()
{
    closePayWebView();
    selectedRows.clear();
    applyCarFilter();
    fetchParkingList();
}

} // namespace tolven
