#pragma once

#include "DevstackFixture.h"

#include "TOLVEN/parking/ParkingController.h"
#include "TOLVEN/parking/PaymentPage.h"
#include "TOLVEN/signin/AppSession.h"
#include "TOLVEN/signin/TokenManager.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/oidc/CredentialStore.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/TextField.h"
#include "platform/web/testing/FakeWebEngine.h"

#include <filesystem>

namespace tolven::testing {

inline const std::string kCarsPath = "/etc-tolven-pub/back/parking/parking/find-by-employee-number";
inline const std::string kFeesPath = "/etc-tolven-pub/back/parking/cost/find";
inline const std::string kOrderPath = "/etc-tolven-pub/back/parking/cost/order-mobile";
inline constexpr const char* kKimNumber = "20190123";
inline constexpr const char* kKimUserToken = "UT-kim-minsu-7f3a9c";
// The employee's cars, in the order the backend lists them.
inline constexpr const char* kFirstCar = "12가3456";
inline constexpr const char* kSecondCar = "34나5678";
inline constexpr const char* kThirdCar = "78라9012";

// A fee row of area "P3" with the backend's keys.
inline nlohmann::json feeRow(const char* car, std::int64_t cost, int month)
{
    return nlohmann::json { { "carNumber", car }, { "parkingLotCode", "P3" }, { "parkingYear", 2024 },
        { "parkingMonth", month }, { "cost", cost }, { "parkingCount", month } };
}

// A fee answer of `rows`.
inline std::string feeAnswer(const std::vector<nlohmann::json>& rows)
{
    return nlohmann::json { { "content", rows } }.dump();
}

// The texts of one fee row as the user reads them.
struct ShownRow {
    std::string area;
    std::string month;
    std::string days;
    std::string fee;
    bool checked = false;
    bool operator==(const ShownRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ShownRow& row)
{
    return out << "{" << row.area << " | " << row.month << " | " << row.days << " | " << row.fee
               << (row.checked ? " | checked}" : "}");
}

// The parking screen as the menu opens it over the home screen, with the
// employee signed in and the employee record loaded as the home screen loads
// it, against the devstack's identity provider and gateway on the test's
// virtual clock. Answers can be replaced per endpoint with the gateway's
// fault switches.
class ParkingTest : public OverHomeTest {
protected:
    ParkingTest()
        : OverHomeTest({ "CostHeaderView.nib.json", "CostRowCell.nib.json", "fonts.conf" })
    {
        platform::ui::Application::shared().becomeActive();
        env.runUntilIdle();
        auto& session = AppSession::shared();
        session.sabun = kKimNumber;
        session.userToken = kKimUserToken;
    }

    // The screens' web views go before the engine they run on.
    ~ParkingTest() override
    {
        settle();
        window.reset();
        home.reset();
    }

    // The credential the sign-in screen stores, handed to the token manager
    // as the home screen and the menu hand it over; its ID token is signed now.
    void signIn()
    {
        TokenManager::shared().setCredential(
            platform::CredentialStore::shared().storeCredential(signedInToken("token-parking-1", "parking")));
    }

    // Signs in and opens a new parking screen over the screen on top, as the
    // menu's parking tap does, and lets the cars and the fees arrive.
    std::shared_ptr<platform::ui::ViewController> openParking()
    {
        signIn();
        auto screen = home->storyboard()->instantiateViewController("parkingVC");
        EXPECT_TRUE(screen && screen->className() == "ParkingController");
        if (!screen)
            return nullptr;
        screen->setModalTransitionStyle(platform::ui::ModalTransitionStyle::coverVertical);
        screen->setModalPresentationStyle(platform::ui::ModalPresentationStyle::fullScreen);
        driver.topScreen()->present(screen, false);
        env.runUntilIdle();
        settle();
        return screen;
    }

    // The gateway answers `path` with `body` from now on.
    void answer(const std::string& path, const std::string& body)
    {
        gateway->faults().set(path, devstack::EndpointFault::reply(200, body));
    }

    static std::string textOf(const platform::ui::View* view)
    {
        return view && view->displayedText() ? *view->displayedText() : std::string();
    }

    // A check box's look: its image is the checked one.
    static bool looksChecked(const platform::ui::View* box)
    {
        if (!box)
            return false;
        for (const auto& child : box->subviews()) {
            auto* image = dynamic_cast<const platform::ui::ImageView*>(child.get());
            if (image && image->imageName() == "checkbox-checked")
                return true;
        }
        return false;
    }

    // The rows on screen, top to bottom, with the pages over them or not.
    std::vector<ShownRow> shownRows()
    {
        auto column = [this](const char* identifier) {
            std::vector<std::string> texts;
            for (auto* view : driver.findAll(identifier))
                texts.push_back(textOf(view));
            return texts;
        };
        auto areas = column("cost_area");
        auto months = column("cost_month");
        auto days = column("cost_days");
        auto fees = column("cost_fee");
        auto boxes = driver.findAll("cost_row_check");
        EXPECT_TRUE(months.size() == areas.size() && days.size() == areas.size() && fees.size() == areas.size()
            && boxes.size() == areas.size());
        std::vector<ShownRow> rows;
        for (std::size_t index = 0; index < areas.size() && index < months.size() && index < days.size()
             && index < fees.size() && index < boxes.size();
             ++index)
            rows.push_back({ areas[index], months[index], days[index], fees[index], looksChecked(boxes[index]) });
        return rows;
    }

    // The indexes of the checked rows, top to bottom.
    std::vector<int> checkedRows()
    {
        std::vector<int> checked;
        auto rows = shownRows();
        for (std::size_t index = 0; index < rows.size(); ++index) {
            if (rows[index].checked)
                checked.push_back(static_cast<int>(index));
        }
        return checked;
    }

    bool tapRowBox(int index)
    {
        auto boxes = driver.findAll("cost_row_check");
        return index >= 0 && static_cast<std::size_t>(index) < boxes.size()
            && driver.tap(boxes[static_cast<std::size_t>(index)]);
    }

    bool allSelectedShown() { return looksChecked(driver.find("cost_select_all")); }
    bool tapSelectAll() { return driver.tap(driver.find("cost_select_all")); }

    platform::ui::TextField* carField() { return dynamic_cast<platform::ui::TextField*>(driver.find("car_field")); }
    std::optional<std::string> carShown()
    {
        auto* field = carField();
        return field ? field->text() : std::nullopt;
    }
    // The car picker while it is open.
    platform::ui::PickerView* carPicker() { return dynamic_cast<platform::ui::PickerView*>(driver.find("car_picker")); }

    // Opens the car picker with a tap on the car field and spins it to `row`.
    bool pickCar(int row)
    {
        auto* field = carField();
        if (!driver.tap(field) || !field->isFirstResponder() || !carPicker())
            return false;
        return driver.pickRow(*carPicker(), row);
    }

    std::string total() { return textOf(driver.find("total_amount")); }

    platform::ui::Button* payButton() { return dynamic_cast<platform::ui::Button*>(driver.find("pay_button")); }
    bool payButtonTakesTaps()
    {
        auto* button = payButton();
        return button && button->isUserInteractionEnabled() && button->isEnabled();
    }

    // Taps the pay button and lets the order's answer land.
    void tapPay()
    {
        driver.tap(driver.find("pay_button"));
        settle();
        env.runUntilIdle();
    }

    // The user pays, the order fails, and the failure's "확인" loads
    // everything again: the screen's way to load its cars and fees anew.
    void reloadThroughAFailedOrder()
    {
        if (checkedRows().empty()) {
            ASSERT_TRUE(tapRowBox(0));
        }
        gateway->faults().set(kOrderPath, devstack::EndpointFault::withStatus(500, 1));
        tapPay();
        env.fastForwardBy(platform::ui::presentationAnimationDuration);
        ASSERT_TRUE(alert());
        ASSERT_EQ(alert()->message(), ParkingController::orderFailureMessage);
        dismissAlert();
    }

    // Taps the alert's "확인" and lets it go.
    void dismissAlert()
    {
        ASSERT_TRUE(driver.tapAlertButton("확인"));
        env.fastForwardBy(platform::ui::presentationAnimationDuration);
        env.runUntilIdle();
    }

    std::shared_ptr<platform::ui::AlertController> alert()
    {
        auto top = std::dynamic_pointer_cast<platform::ui::AlertController>(driver.topScreen());
        return top && !top->isBeingPresented() ? top : nullptr;
    }

    // The payment page and its newest pop-up on screen; nothing when closed.
    platform::WebView* paymentWebView() { return dynamic_cast<platform::WebView*>(driver.find("pay_web_view")); }
    platform::WebView* newestPopup() { return dynamic_cast<platform::WebView*>(driver.find("pay_popup_web_view")); }
    std::vector<platform::ui::View*> popupsShown() { return driver.findAll("pay_popup_web_view"); }

    // Whether a tap in the middle of the window lands on `view` or inside it: it lies over the screen.
    bool liesOnTop(const platform::ui::View* view)
    {
        auto* shown = driver.window();
        auto* hit = shown ? shown->hitTest(shown->bounds().center()) : nullptr;
        return view && hit && (hit == view || hit->isDescendantOf(*view));
    }

    // The HTML of the last page loaded into the payment web view, with no base address; "" without one.
    std::string paymentPage()
    {
        auto* page = paymentWebView();
        if (!page)
            return "";
        const auto& loaded = platform::FakeWebEngine::pageOf(*page).loadedHTML();
        return loaded.empty() || loaded.back().second ? "" : loaded.back().first;
    }

    std::vector<devstack::RecordedRequest> requests(const std::string& path)
    {
        return gateway.requestLog().forPath(path);
    }

    // The moment of `localTime` ("2024-05-06 23:44:59") in Seoul.
    static platform::WallClockTime seoulTime(const std::string& localTime)
    {
        return *platform::DateFormatter("yyyy-MM-dd HH:mm:ss", "en_US_POSIX", "Asia/Seoul").date(localTime);
    }

    // Outlasts the screens' web views.
    platform::FakeWebEngine webEngine;
};

} // namespace tolven::testing
