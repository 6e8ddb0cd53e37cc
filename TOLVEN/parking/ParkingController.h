#pragma once

#include "TOLVEN/parking/ReadonlyPickerTextField.h"
#include "TOLVEN/parking/records/CostInfo.h"
#include "TOLVEN/parking/records/ParkingFeeRequest.h"
#include "TOLVEN/parking/records/ParkingInfo.h"
#include "TOLVEN/signin/URLList.h"

#include "platform/net/HttpResult.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/TableView.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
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
class PaymentPage;

// The parking screen "parkingVC": the employee's cars in a read-only picker
// field, the chosen car's monthly fees as a table with a check box per row
// and a select-all box in its header, and the total of the checked rows
// beside the pay button. Loading asks for the cars; their answer chooses the
// car (the one picked last, remembered across launches, while it is still
// registered) and asks for the fees. Picking a car only filters the rows
// already held. The pay button orders the checked months and hands the
// backend's order to the payment page, except in the nightly blackout; after
// the payment's result, or a failed order, the screen loads everything again.
//
// Its state is its own: a user, a test or a tour sees it through its views.
// Everything runs on the main queue; every answer holds the screen weakly.
class ParkingController final : public platform::ui::ViewController,
                                private platform::ui::TableViewDataSource,
                                private platform::ui::TableViewDelegate,
                                private platform::ui::PickerViewDataSource,
                                private platform::ui::PickerViewDelegate,
                                private platform::ui::TextFieldDelegate {
public:
    static constexpr const char* blackoutTitle = "안내";
    static constexpr const char* blackoutMessage = "오늘 23:45부터 자정(00:00)까지 결제할 수 없어요.";
    static constexpr const char* orderFailureTitle = "알림";
    static constexpr const char* orderFailureMessage = "장애가 발생되었습니다.";
    // A page handed over while the application is not active waits this long.
    static constexpr std::chrono::milliseconds inactivePageDelay { 50 };
    // The user default that remembers the car picked last.
    static constexpr const char* lastCarKey = "parking.lastSelectedCarNumber";

    ParkingController();
    ~ParkingController() override;
    std::string className() const override { return "ParkingController"; }
    // The screen, its outlets and its action, under the names the storyboard uses.
    static void registerClass(platform::ui::ClassRegistry& registry);

private:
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
    std::shared_ptr<platform::ui::View> viewForRow(
        platform::ui::PickerView&, int row, int component, std::shared_ptr<platform::ui::View> reusing) override;
    void didSelectRow(platform::ui::PickerView& picker, int row, int component) override;

    // The fee table: one section.
    using platform::ui::TableViewDelegate::didSelectRow;
    int numberOfRows(platform::ui::TableView&, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(
        platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;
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
    // Shows the held rows and selection: the table, the total, the pay
    // button and the header's box.
    void showCostRows();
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
    // Closes the payment page and its pop-ups, empties the selection and
    // loads everything again: after any result, so a charge that went
    // through shows as paid.
    void finishPaymentAndReload();

    std::shared_ptr<ParkingController> self()
    {
        return std::static_pointer_cast<ParkingController>(shared_from_this());
    }
    std::weak_ptr<ParkingController> weakSelf() { return self(); }
    // This screen as one of its privately implemented interfaces, for the
    // views that hold it weakly.
    template<typename Interface> std::weak_ptr<Interface> as()
    {
        return std::shared_ptr<Interface>(self(), static_cast<Interface*>(this));
    }
    std::shared_ptr<platform::ui::PickerView> carPicker() const;
    std::string carFieldText() const;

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
    const URLList url;
    std::vector<ParkingInfo> parking_list;
    std::vector<CostInfo> allCostList;
    std::vector<CostInfo> cost_list;
    std::set<std::int64_t> selectedRows;
    const std::shared_ptr<platform::ui::View> bottomBarTopFadeView;
    const std::shared_ptr<platform::ui::GradientLayer> bottomBarTopFadeGradient;
    const std::shared_ptr<platform::ui::Layer> bottomBarTopDivider;
    const std::unique_ptr<PaymentPage> paymentPage_;
    // Set from sending an order until its answer is handled: the pay button
    // ignores taps meanwhile, so one selection is never ordered twice.
    bool orderInFlight_ = false;
};

} // namespace tolven
