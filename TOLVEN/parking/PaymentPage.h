#pragma once

#include "platform/web/WebView.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {
class ViewController;
}

namespace tolven {

// Today's date in Seoul as "yyyyMMdd", whatever the device's time zone.
std::string todayDateString();

// The payment page over the parking screen: a web view in which the card
// payment gateway's script takes the order's form over. It decides where the
// page and its pop-ups may go, hands card applications' addresses to the
// system, shows the page's alerts, and reads the result from the gateway's
// return page in its own main frame. After the user confirms the result's
// alert, it closes itself and its pop-ups and tells its screen.
//
// The screen owns it and outlives it. The web views hold its delegates
// weakly, so nothing reaches it once it is gone. Main queue only.
class PaymentPage final {
public:
    static constexpr const char* paymentSuccessTitle = "알림";
    static constexpr const char* paymentSuccessMessage = "정상적으로 결제되었습니다.";
    static constexpr const char* paymentFailureTitle = "결제 실패";
    static constexpr const char* paymentFailureFallbackMessage = "결제가 실패했습니다. 다시 시도해 주세요.";
    static constexpr const char* paymentUnreadableTitle = "오류";
    static constexpr const char* paymentUnreadableMessage = "결제 결과를 확인할 수 없습니다.";
    // The page's alerts show at most this many characters of a message, then
    // "…": laying out megabytes of text holds the screen for a minute.
    static constexpr std::size_t alertMessageLimit = 500;

    // `resultConfirmed` runs after the page has closed on the user's
    // confirming a result's alert, whatever the result: a charge may have
    // gone through even when the page cannot tell.
    PaymentPage(platform::ui::ViewController& screen, std::function<void()> resultConfirmed);
    ~PaymentPage();
    PaymentPage(const PaymentPage&) = delete;
    PaymentPage& operator=(const PaymentPage&) = delete;

    // Lays the page over the screen, making it on first use, and loads `html`.
    void open(const std::string& html);
    // Removes the page and every pop-up still on screen.
    void close();

    // The order's form, escaped for its attributes, with the gateway's script
    // that submits it once the page has loaded.
    static std::string makePaymentFormHTML(const nlohmann::json& order);
    // One order value as the form writes it: a text as it is, a whole number
    // as its digits (15000.0 as "15000"), any other present value as its JSON
    // text, "" when missing.
    static std::string orderValueText(const std::string& key, const nlohmann::json& order);
    // Whitens the return page before it paints, so its JSON is never seen;
    // its text stays readable by script.
    static std::string returnPageScript();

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

private:
    // The web views' and downloads' delegates, held weakly by them; also the
    // page's liveness for answers that come later.
    class Delegates;

    void placeWebView(platform::WebView& webView);
    void closePayWebView();
    void closePopupWebViews();
    bool isReturnPage(const std::optional<std::string>& address) const;
    void presentAlert(
        std::optional<std::string> title, std::optional<std::string> message, std::function<void()> onConfirm);
    std::weak_ptr<Delegates> liveness() const { return delegates_; }

    void decidePolicy(platform::WebView& webView, const platform::NavigationAction& action,
        const std::function<void(platform::NavigationActionPolicy)>& decisionHandler);
    void decideResponsePolicy(platform::WebView& webView, const platform::NavigationResponse& response,
        const std::function<void(platform::NavigationResponsePolicy)>& decisionHandler);
    // Reads the result once the page's main frame has finished loading the
    // return page; pop-ups neither arm nor take the reading.
    void checkPaymentResultPage(platform::WebView& webView);
    void showPaymentResult(const std::optional<nlohmann::json>& pageText);
    std::shared_ptr<platform::WebView> openPopup(const platform::WebViewConfiguration& configuration);
    // Only the newest pop-up may close itself.
    void closePopup(platform::WebView& webView);
    void becameDownload(
        platform::Download& download, const std::string& from, const std::optional<std::string>& address);

    platform::ui::ViewController& screen_;
    const std::function<void()> resultConfirmed_;
    const std::shared_ptr<Delegates> delegates_;
    // The stop address, also the form's "StopUrl": reaching it closes the page.
    const std::string stopAddress_;
    // The return page: host (with a port when it has one) and path.
    const std::string returnHost_;
    std::shared_ptr<platform::WebView> payWebView_;
    // The newest pop-up, and every pop-up opened, newest last; a pop-up the
    // page closed is gone.
    std::shared_ptr<platform::WebView> popupWebView_;
    std::vector<std::weak_ptr<platform::WebView>> popups_;
    // Set when the page's main frame heads for the return page; its finish
    // then reads the result.
    bool awaitingResult_ = false;
};

} // namespace tolven
