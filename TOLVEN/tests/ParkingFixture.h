#pragma once

#include "DevstackFixture.h"

#include "TOLVEN/parking/CostHeaderView.h"
#include "TOLVEN/parking/CostRowCell.h"
#include "TOLVEN/parking/ParkingController.h"
#include "TOLVEN/signin/AppSession.h"
#include "TOLVEN/signin/TokenManager.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/oidc/CredentialStore.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animation.h"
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
    return nlohmann::json { { "carNumber", car }, { "parkingLotCode", "P3" }, { "parkingYear", 2024 }, { "parkingMonth", month },
        { "cost", cost }, { "parkingCount", month } };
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
    return out << "{" << row.area << " | " << row.month << " | " << row.days << " | " << row.fee << (row.checked ? " | checked}" : "}");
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
        TokenManager::shared().setCredential(platform::CredentialStore::shared().storeCredential(signedInToken("token-parking-1", "parking")));
    }

    // Signs in and opens a new parking screen over the screen on top, as the
    // menu's parking tap does, and lets the cars and the fees arrive.
    std::shared_ptr<ParkingController> openParking()
    {
        signIn();
        auto screen = std::dynamic_pointer_cast<ParkingController>(home->storyboard()->instantiateViewController("parkingVC"));
        EXPECT_TRUE(screen);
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
    void answer(const std::string& path, const std::string& body) { gateway->faults().set(path, devstack::EndpointFault::reply(200, body)); }

    // The rows on screen, top to bottom.
    std::vector<ShownRow> shownRows(ParkingController& screen)
    {
        driver.window();
        std::vector<ShownRow> rows;
        auto table = screen.costTableView.lock();
        for (int row = 0; table && row < table->numberOfRows(0); ++row) {
            auto cell = std::dynamic_pointer_cast<CostRowCell>(table->cellForRow({ 0, row }));
            if (!cell)
                continue;
            auto text = [](const std::weak_ptr<platform::ui::Label>& label) { return label.lock()->text().value_or(""); };
            rows.push_back({ text(cell->areaLabel), text(cell->monLabel), text(cell->daysLabel), text(cell->feeLabel), cell->isChecked });
        }
        return rows;
    }

    std::shared_ptr<CostRowCell> row(ParkingController& screen, int index)
    {
        driver.window();
        auto table = screen.costTableView.lock();
        return std::dynamic_pointer_cast<CostRowCell>(table->cellForRow({ 0, index }));
    }

    bool tapRowBox(ParkingController& screen, int index)
    {
        auto cell = row(screen, index);
        return cell && driver.tap(cell->checkBoxView.lock().get());
    }

    std::shared_ptr<CostHeaderView> header(ParkingController& screen)
    {
        driver.window();
        return std::dynamic_pointer_cast<CostHeaderView>(screen.costTableView.lock()->headerView(0));
    }

    bool tapSelectAll(ParkingController& screen)
    {
        auto shown = header(screen);
        return shown && driver.tap(shown->checkBoxView.lock().get());
    }

    // Opens the car picker with a tap on the car field and spins it to `row`.
    bool pickCar(ParkingController& screen, int row)
    {
        auto field = screen.carNumberTextField.lock();
        if (!driver.tap(field.get()) || !field->isFirstResponder())
            return false;
        driver.pickRow(static_cast<platform::ui::PickerView&>(*field->inputView()), row);
        return true;
    }

    std::string total(ParkingController& screen) { return screen.allCost.lock()->text().value_or(""); }

    bool payButtonTakesTaps(ParkingController& screen)
    {
        auto button = screen.costBtn.lock();
        return button->isUserInteractionEnabled() && button->isEnabled();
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

    // The HTML of the last page loaded into the screen's payment web view, with no base address; "" without one.
    std::string paymentPage(ParkingController& screen)
    {
        if (!screen.payWebView)
            return "";
        const auto& loaded = platform::FakeWebEngine::pageOf(*screen.payWebView).loadedHTML();
        return loaded.empty() || loaded.back().second ? "" : loaded.back().first;
    }

    std::vector<devstack::RecordedRequest> requests(const std::string& path) { return gateway.requestLog().forPath(path); }

    // The moment of `localTime` ("2024-05-06 23:44:59") in Seoul.
    static platform::WallClockTime seoulTime(const std::string& localTime)
    {
        return *platform::DateFormatter("yyyy-MM-dd HH:mm:ss", "en_US_POSIX", "Asia/Seoul").date(localTime);
    }

    // Outlasts the screens' web views.
    platform::FakeWebEngine webEngine;
};

} // namespace tolven::testing
