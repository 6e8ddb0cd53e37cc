#pragma once

#include "TOLVEN/parking/ReadonlyPickerTextField.h"
#include "TOLVEN/parking/records/CostInfo.h"
#include "TOLVEN/parking/records/ParkingFeeRequest.h"
#include "TOLVEN/parking/records/ParkingInfo.h"
#include "TOLVEN/signin/GatewayConfiguration.h"
#include "TOLVEN/signin/URLList.h"

#include "platform/net/HttpResult.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/TableView.h"
#include "platform/web/WebDownload.h"
#include "platform/web/WebView.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform::ui {
class ClassRegistry;
}

namespace tolven {

class CostRowCell;

// Today's date in Seoul as "yyyyMMdd", whatever the device's time zone.
std::string todayDateString();

// The parking screen "parkingVC": the employee's cars in a read-only picker
// field, the chosen car's monthly fees as a table with a check box per row
// and a select-all box in its header, and the total of the checked rows
// beside the pay button. Loading asks for the cars; their answer chooses the
// car (the one picked last, remembered across launches, while it is still
// registered) and asks for the fees. Picking a car only filters the rows
// already held. The pay button orders the checked months and hands the
// backend's order to the payment page, except in the nightly blackout.
//
// The payment page is a web view over the screen in which the card payment
// gateway's script takes the order's form over. The screen decides where the
// page and its pop-ups may go, hands card applications' addresses to the
// system, and reads the result from the gateway's return page.
//
// Everything runs on the main queue; every answer holds the screen weakly.
class ParkingController final : public platform::ui::ViewController,
                                public platform::ui::TableViewDataSource,
                                public platform::ui::TableViewDelegate,
                                public platform::ui::PickerViewDataSource,
                                public platform::ui::PickerViewDelegate,
                                public platform::ui::TextFieldDelegate,
                                public platform::NavigationDelegate,
                                public platform::UIDelegate,
                                public platform::DownloadDelegate {
public:
    static constexpr const char* blackoutTitle = "안내";
    static constexpr const char* blackoutMessage = "오늘 23:45부터 자정(00:00)까지 결제할 수 없어요.";
    static constexpr const char* orderFailureTitle = "알림";
    static constexpr const char* orderFailureMessage = "장애가 발생되었습니다.";
    // A page handed over while the application is not active waits this long.
    static constexpr std::chrono::milliseconds inactivePageDelay { 50 };
    static constexpr const char* paymentSuccessTitle = "알림";
    static constexpr const char* paymentSuccessMessage = "정상적으로 결제되었습니다.";
    static constexpr const char* paymentFailureTitle = "결제 실패";
    static constexpr const char* paymentFailureFallbackMessage = "결제가 실패했습니다. 다시 시도해 주세요.";
    static constexpr const char* paymentUnreadableTitle = "오류";
    static constexpr const char* paymentUnreadableMessage = "결제 결과를 확인할 수 없습니다.";

    ParkingController();
    std::string className() const override { return "ParkingController"; }
    // The screen, its outlets and its action, under the names the storyboard uses.
    static void registerClass(platform::ui::ClassRegistry& registry);

    void viewDidLoad() override { setupParkingScreen(); }
    void viewDidLayoutSubviews() override { layoutParkingScreen(); }

    // The back image's tap: a new menu over this screen.
    void BackClick();
    // The picker's toolbar: both only close the picker.
    void donePicker();
    void cancelPicker();

    // The car field.
    bool textFieldShouldBeginEditing(platform::ui::TextField& field) override;
    void textFieldDidBeginEditing(platform::ui::TextField& field) override;
    void textFieldDidEndEditing(platform::ui::TextField& field) override;

    // The car picker: one wheel of the cars' numbers. Picking a row chooses
    // that car at once, remembers it and filters the table.
    int numberOfComponents(platform::ui::PickerView&) override { return 1; }
    int numberOfRows(platform::ui::PickerView&, int component) override;
    std::shared_ptr<platform::ui::View> viewForRow(platform::ui::PickerView&, int row, int component,
        std::shared_ptr<platform::ui::View> reusing) override;
    void didSelectRow(platform::ui::PickerView& picker, int row, int component) override;

    // The fee table: one section.
    using platform::ui::TableViewDelegate::didSelectRow;
    int numberOfRows(platform::ui::TableView&, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;
    std::shared_ptr<platform::ui::View> viewForHeader(platform::ui::TableView& table, int section) override;

    // Loads the cars and, through their answer, the fees.
    void fetchParkingList();
    // Rebuilds the rows on display for the chosen car, empties the selection
    // and refreshes the total, the pay button and the header's box.
    void applyCarFilter();
    // The sum of the checked rows' fees; it stays at the 64-bit limits
    // instead of wrapping.
    std::int64_t selectedTotal() const;

    // The set-up and the layout pass.
    void setupParkingScreen();
    void setupPickerToolbar();
    void setupBottomBarFade();
    void setupBackTapAndFonts();
    void setupTitleLayout();
    void layoutParkingScreen();
    void roundPayButton();
    void stylePayButton();
    void updateTableBottomInset();

    void handleParkingListResponse(const platform::RawResponse& raw, const std::string& employeeNumber);
    void appendParkingInfo(const nlohmann::json& element);
    void appendCostInfo(const nlohmann::json& element);
    void fetchCostList(const std::string& employeeNumber);
    void handleCostListResponse(const platform::RawResponse& raw);
    // The first car with this number.
    std::optional<std::size_t> indexOfCar(const std::string& carNumber) const;
    // The rows of this car; both numbers are compared without the spaces at their ends.
    std::vector<CostInfo> costRowsOfCar(const std::string& carNumber) const;
    void refreshTotalAndPayButton();
    void syncSelectAllHeader();
    void toggleCostRow(const std::shared_ptr<CostRowCell>& cell);
    void setAllRowsSelected(bool selected);

    // The pay button and the fee order.
    void tapCostBtn();
    void requestPayment();
    void sendOrderRequest();
    // The order's completion: logs what was sent, then acts on the screen while it lives.
    static void handleOrderResponse(const std::weak_ptr<ParkingController>& screen,
        const platform::DataResponse<nlohmann::json>& response, const ParkingFeeRequest& order);
    void showPaymentPage(const std::string& html);
    void loadPaymentHTML(const std::string& html);

    // The payment page: the order's form, escaped for its attributes, with
    // the gateway's script that submits it once the page has loaded.
    std::string makePaymentFormHTML(const nlohmann::json& order) const;
    // One order value as the page writes it: a text as it is, any other
    // present value as its JSON text, "" when missing.
    static std::string orderValueText(const std::string& key, const nlohmann::json& order);
    // Whitens the return page before it paints, so its JSON is never seen;
    // its text stays readable by script.
    std::string returnPageScript() const;
    void setupPayWebView();
    void closePayWebView();
    // Closes the page, empties the selection and loads everything again.
    void finishPaymentAndReload();

    // Where the payment page and its pop-ups may go; answers at once.
    void paymentNavigationPolicy(platform::WebView& webView, const platform::NavigationAction& action,
        const std::function<void(platform::NavigationActionPolicy)>& decisionHandler);
    std::shared_ptr<platform::WebView> createPopupWebView(const platform::WebViewConfiguration& configuration);
    // Only the newest pop-up may close itself.
    void closePopupWebView(platform::WebView& webView);
    void presentJavaScriptAlert(const std::string& message, std::function<void()> completionHandler);
    void openExternally(const std::string& address);
    void logNavigationResponse(const platform::NavigationResponse& response,
        const std::function<void(platform::NavigationResponsePolicy)>& decisionHandler);
    // Reads the result once a navigation to the return page has finished.
    void checkPaymentResultPage(platform::WebView& webView);
    static void handlePaymentResult(const std::weak_ptr<ParkingController>& screen, const std::optional<nlohmann::json>& result,
        const std::optional<platform::WebError>& error);
    // What the return page's text says: its alert's title and message, and
    // whether the payment went through.
    struct PaymentResult {
        bool succeeded = false;
        std::string title;
        std::string message;
    };
    static PaymentResult readPaymentResult(const std::optional<nlohmann::json>& pageText);
    // A file in the temporary folder named after the suggested name's last
    // component, so that a hostile name cannot point elsewhere.
    static std::filesystem::path downloadDestination(const std::string& suggestedFilename);

    // The web views' delegates.
    void decidePolicyForNavigationAction(platform::WebView& webView, const platform::NavigationAction& action,
        std::function<void(platform::NavigationActionPolicy)> decisionHandler) override;
    void decidePolicyForNavigationResponse(platform::WebView& webView, const platform::NavigationResponse& response,
        std::function<void(platform::NavigationResponsePolicy)> decisionHandler) override;
    void didFinishNavigation(platform::WebView& webView) override { checkPaymentResultPage(webView); }
    void didFailProvisionalNavigation(platform::WebView& webView, const platform::WebError& error) override;
    void didFailNavigation(platform::WebView& webView, const platform::WebError& error) override;
    void webContentProcessDidTerminate(platform::WebView& webView) override { webView.reload(); }
    void navigationActionDidBecomeDownload(platform::WebView& webView, const platform::NavigationAction& action,
        platform::Download& download) override;
    void navigationResponseDidBecomeDownload(platform::WebView& webView, const platform::NavigationResponse& response,
        platform::Download& download) override;
    std::shared_ptr<platform::WebView> createWebView(platform::WebView& webView, const platform::WebViewConfiguration& configuration,
        const platform::NavigationAction& action, const platform::WindowFeatures& features) override;
    void webViewDidClose(platform::WebView& webView) override { closePopupWebView(webView); }
    void runJavaScriptAlertPanel(platform::WebView& webView, const std::string& message, const platform::FrameInfo& frame,
        std::function<void()> completionHandler) override;
    void decideDestination(platform::Download& download, const platform::WebResponse& response, const std::string& suggestedFilename,
        std::function<void(std::optional<std::filesystem::path>)> completionHandler) override;
    void downloadDidFail(platform::Download& download, const platform::WebError& error) override;
    void downloadDidFinish(platform::Download& download) override;

    const platform::ui::Color brandBlue;
    const platform::ui::Color payBlue;
    std::weak_ptr<platform::ui::ImageView> backImg;
    std::weak_ptr<ReadonlyPickerTextField> carNumberTextField;
    std::weak_ptr<platform::ui::Label> carLabel;
    std::weak_ptr<platform::ui::View> carNumView;
    std::weak_ptr<platform::ui::Label> subTitleLabel;
    std::weak_ptr<platform::ui::View> subTtileView;
    std::weak_ptr<platform::ui::View> bottomBar;
    std::weak_ptr<platform::ui::TableView> costTableView;
    std::weak_ptr<platform::ui::Button> costBtn;
    std::weak_ptr<platform::ui::Label> allCost;
    std::weak_ptr<platform::ui::Label> parking_tilte;
    std::weak_ptr<platform::ui::Label> total_label;
    std::weak_ptr<platform::ui::Label> won_label;
    std::shared_ptr<platform::WebView> payWebView;
    std::shared_ptr<platform::WebView> popupWebView;
    const URLList url;
    std::vector<ParkingInfo> parking_list;
    std::vector<CostInfo> allCostList;
    std::vector<CostInfo> cost_list;
    std::set<std::int64_t> selectedRows;
    static constexpr const char* lastCarKey = "parking.lastSelectedCarNumber";
    const std::shared_ptr<platform::ui::View> bottomBarTopFadeView;
    const std::shared_ptr<platform::ui::GradientLayer> bottomBarTopFadeGradient;
    const std::shared_ptr<platform::ui::Layer> bottomBarTopDivider;
    // The stop address, also the form's "StopUrl": reaching it closes the page.
    const std::string stopScheme = "https://" + GatewayConfiguration::webHost() + "/stop";
    // The return page: host (with a port when it has one) and path.
    const std::string pgReturnHost = GatewayConfiguration::paymentReturnHost();
    const std::string pgReturnPath = "/api/result";
    const std::string pgScriptHost = GatewayConfiguration::paymentScriptHost();
    bool awaitingPGResult = false;

private:
    // The payment page's and the pop-ups' delegates, look and place.
    void placeWebView(platform::WebView& webView);
    bool isReturnPage(const std::optional<std::string>& address) const;
    std::shared_ptr<ParkingController> self() { return std::static_pointer_cast<ParkingController>(shared_from_this()); }
    std::weak_ptr<ParkingController> weakSelf() { return self(); }
    std::shared_ptr<platform::ui::PickerView> carPicker() const;
    std::string carFieldText() const;
};

} // namespace tolven
