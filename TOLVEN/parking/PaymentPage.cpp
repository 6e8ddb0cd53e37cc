// The payment page: the order's form in a web view, the gateway's flow in it
// and in its pop-ups, and the result read from the return page.
#include "TOLVEN/parking/PaymentPage.h"
#include "TOLVEN/home/CharacterText.h"
#include "TOLVEN/signin/GatewayConfiguration.h"
#include "TOLVEN/signin/SecretMasking.h"

#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URLComponents.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebDownload.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <utility>

namespace tolven {

using namespace platform::ui;
using platform::DispatchQueue;
using platform::NavigationActionPolicy;

namespace {

// The same path goes into the form's ReturnUrl, the injected script's check and isReturnPage,
// which compares it exactly against the percent-encoded path, so a trailing slash or different
// case would not match.
constexpr const char* returnPath = "/api/result";

std::string stopAddress()
{
    // The gateway sends the browser here when the buyer stops paying; decidePolicy treats any http
    // or https address that begins with this text as that stop.
    return "https://" + GatewayConfiguration::webHost() + "/stop";
}

// A value for an attribute between double quotes: a quote or markup in an
// order value must not end the attribute. The browser decodes it again, so
// the gateway receives the value as the order gave it.
std::string escapedAttribute(const std::string& text)
{
    // For example, the text a"b<c> becomes a&quot;b&lt;c&gt;; every other byte, UTF-8 included, is
    // copied unchanged.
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

// The scheme in lower case, "" when the address has none.
std::string schemeOf(const std::string& address)
{
    auto colon = address.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(address[0])))
        return "";
    std::string scheme;
    for (char c : address.substr(0, colon)) {
        auto u = static_cast<unsigned char>(c);
        // A character outside letters, digits, '+', '-' and '.', such as a space in "ab c:", means
        // the address has no scheme.
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.')
            return "";
        scheme += static_cast<char>(std::tolower(u));
    }
    return scheme;
}

// At most `limit` characters of `text`, then "…"; cut between UTF-8
// characters so the shown text stays valid.
std::string shownMessage(const std::string& text, std::size_t limit)
{
    // With a limit of 3, "abcdef" is shown as "abc…", while "abc" comes back unchanged without the
    // mark.
    auto shown = characterPrefix(text, limit);
    return shown.size() < text.size() ? shown + "…" : text;
}

// A JavaScript string literal; the hosts come from the bundle, which may hold
// text that is not UTF-8.
std::string scriptString(const std::string& text)
{
    // The dump adds the surrounding quotes, escapes quotes and control characters, and replaces
    // bytes that are not valid UTF-8 instead of throwing on them.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

// One object acts as the navigation, UI and download delegate of the pay view, every pop-up and
// every download, and forwards each event to the page that owns it.
class PaymentPage::Delegates final : public platform::NavigationDelegate,
                                     public platform::UIDelegate,
                                     public platform::DownloadDelegate {
public:
    explicit Delegates(PaymentPage& page)
        : page(page)
    {
    }

    // A plain reference, so the object must not outlive its page; asynchronous work reaches the
    // page through liveness() and gives up once the lock fails.
    PaymentPage& page;

private:
    void decidePolicyForNavigationAction(platform::WebView& webView, const platform::NavigationAction& action,
        std::function<void(NavigationActionPolicy)> decisionHandler) override
    {
        page.decidePolicy(webView, action, decisionHandler);
    }
    void decidePolicyForNavigationResponse(platform::WebView& webView, const platform::NavigationResponse& response,
        std::function<void(platform::NavigationResponsePolicy)> decisionHandler) override
    {
        page.decideResponsePolicy(webView, response, decisionHandler);
    }
    void didFinishNavigation(platform::WebView& webView) override { page.checkPaymentResultPage(webView); }
    void didFailProvisionalNavigation(platform::WebView&, const platform::WebError& error) override
    {
        platform::console("❌ didFailProvisionalNavigation: " + error.description);
    }
    void didFailNavigation(platform::WebView&, const platform::WebError& error) override
    {
        platform::console("❌ didFail navigation: " + error.description);
    }
    // When the page's content process dies, the same view loads its current page again, and the
    // flow carries on from there.
    void webContentProcessDidTerminate(platform::WebView& webView) override { webView.reload(); }
    void navigationActionDidBecomeDownload(
        platform::WebView&, const platform::NavigationAction& action, platform::Download& download) override
    {
        page.becameDownload(download, "navigationAction", action.request.url);
    }
    void navigationResponseDidBecomeDownload(
        platform::WebView&, const platform::NavigationResponse& response, platform::Download& download) override
    {
        page.becameDownload(download, "response", response.response.url);
    }

    std::shared_ptr<platform::WebView> createWebView(platform::WebView&,
        const platform::WebViewConfiguration& configuration, const platform::NavigationAction&,
        const platform::WindowFeatures&) override
    {
        return page.openPopup(configuration);
    }
    void webViewDidClose(platform::WebView& webView) override { page.closePopup(webView); }
    void runJavaScriptAlertPanel(platform::WebView&, const std::string& message, const platform::FrameInfo&,
        std::function<void()> completionHandler) override
    {
        page.presentAlert(std::nullopt, message, std::move(completionHandler));
    }

    void decideDestination(platform::Download&, const platform::WebResponse&, const std::string& suggestedFilename,
        std::function<void(std::optional<std::filesystem::path>)> completionHandler) override
    {
        // The file name goes through downloadDestination, which strips directories and places the
        // file in the temporary folder.
        completionHandler(downloadDestination(suggestedFilename));
    }
    void downloadDidFail(platform::Download&, const platform::WebError& error) override
    {
        platform::console("❌ download failed: " + error.description);
    }
    void downloadDidFinish(platform::Download&) override { platform::console("✅ download finished"); }
};

std::string todayDateString()
{
    // The formatter is built once; the date is taken in Seoul's time zone as eight digits, so the
    // script address changes once a day in that zone.
    static const platform::DateFormatter formatter("yyyyMMdd", "ko_KR", "Asia/Seoul");
    return formatter.string(platform::clock().now());
}

// The stop address and return host are read only once here, so a later change to the gateway
// configuration does not reach this page.
PaymentPage::PaymentPage(ViewController& screen, std::function<void()> resultConfirmed)
    : screen_(screen)
    , resultConfirmed_(std::move(resultConfirmed))
    , delegates_(std::make_shared<Delegates>(*this))
    , stopAddress_(stopAddress())
    , returnHost_(GatewayConfiguration::paymentReturnHost())
{
}

PaymentPage::~PaymentPage() = default;

std::string PaymentPage::orderValueText(const std::string& key, const nlohmann::json& order)
{
    // A missing key gives "", and a string is used as it stands.
    auto found = order.find(key);
    if (found == order.end())
        return "";
    if (found->is_string())
        return found->get<std::string>();
    // A whole number sent as 15000.0 is still the amount 15000; the gateway
    // takes digits only.
    if (found->is_number_float()) {
        auto number = found->get<double>();
        // The 2^63 bound keeps the cast to a 64-bit integer defined, so 15000.0 gives "15000".
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 0x1p63)
            return std::to_string(static_cast<std::int64_t>(number));
    }
    // Any other value keeps its JSON text: 15000 gives "15000", 15000.5 gives "15000.5", true
    // gives "true" and null gives "null".
    return found->dump();
}

std::string PaymentPage::makePaymentFormHTML(const nlohmann::json& order)
{
    auto value = [&order](const char* key) { return orderValueText(key, order); };
    // Each pair becomes one hidden input, named on the left; the values read from the order are
    // looked up under camelCase keys, and the rest are fixed.
    const std::pair<const char*, std::string> fields[] = {
        { "PayMethod", "CARD" },
        { "GoodsCnt", "1" },
        { "GoodsName", "주차권 결제" },
        { "Amt", value("amt") },
        { "Moid", value("moid") },
        { "Mid", value("mid") },
        { "ReturnUrl", "https://" + GatewayConfiguration::paymentReturnHost() + returnPath },
        { "BuyerName", value("buyerName") },
        { "BuyerTel", value("buyerTel") },
        { "BuyerEmail", value("buyerEmail") },
        { "VbankExpDate", value("vbankExpDate") },
        { "EncryptData", value("encryptData") },
        { "GoodsCl", value("goodsCl") },
        { "EdiDate", value("ediDate") },
        { "ClientType", "HYB" },
        { "StopUrl", stopAddress() },
        { "UrlScheme", "tolvenapp://main" },
    };
    // On load, the gateway's script is initialised and handed the form with id tranMgr, and that
    // script drives the posting. Only the script host and the form values are escaped.
    std::string html = "<html lang=\"ko\">\n"
                       "<head>\n"
                       "  <meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\"/>\n"
                       "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1, shrink-to-fit=no\"/>\n"
                       "  <title>SmartroPAY</title>\n"
                       "  <script src=\"https://"
        + escapedAttribute(GatewayConfiguration::paymentScriptHost())
        + "/asset/js/SmartroPAY-1.0.min.js?version=" + todayDateString() + "\"></script>\n"
        + "  <script type=\"text/javascript\">\n"
          "    window.onload = function(){ smartropay.init({mode:\"REAL\"}); smartropay.payment({FormId:'tranMgr'}); "
          "};\n"
          "  </script>\n"
          "</head>\n"
          "<body>\n"
          "  <form id=\"tranMgr\" name=\"tranMgr\" method=\"post\">\n";
    // Every value, including the fixed ones, passes through escapedAttribute, so a quote in an
    // order value cannot end its attribute.
    for (const auto& [name, text] : fields)
        html += std::string("    <input type=\"hidden\" name=\"") + name + "\" value=\"" + escapedAttribute(text)
            + "\"/>\n";
    return html + "  </form>\n</body>\n</html>";
}

std::string PaymentPage::returnPageScript()
{
    // The script stops unless the page is the return page, matching host and port as isReturnPage
    // does; otherwise it paints the page white on white, so the raw result text stays unseen while
    // it is read.
    return "(function () {\n"
           "  try {\n"
           "    if (location.host !== "
        + scriptString(GatewayConfiguration::paymentReturnHost())
        + " || location.pathname !== " + scriptString(returnPath)
        + ") return;\n"
          "    var style = document.createElement('style');\n"
          "    style.type = 'text/css';\n"
          "    style.textContent = 'html,body,pre,code,*{background:#fff !important;color:#fff !important}';\n"
          "    (document.head || document.documentElement).appendChild(style);\n"
          "    document.documentElement.style.background = '#fff';\n"
          "    if (document.body) document.body.style.background = '#fff';\n"
          "  } catch (e) {}\n"
          "})();";
}

void PaymentPage::presentAlert(
    std::optional<std::string> title, std::optional<std::string> message, std::function<void()> onConfirm)
{
    // Only the message is shortened, to alertMessageLimit characters; the title is shown whole.
    if (message)
        message = shownMessage(*message, alertMessageLimit);
    auto alert = std::make_shared<AlertController>(std::move(title), std::move(message), AlertControllerStyle::alert);
    alert->addAction(std::make_shared<AlertAction>(
        "확인", AlertActionStyle::defaultStyle, [onConfirm = std::move(onConfirm)](AlertAction&) {
            if (onConfirm)
                onConfirm();
        }));
    screen_.present(alert, true);
}

void PaymentPage::placeWebView(platform::WebView& webView)
{
    // The pay view and every pop-up share the delegates object, so their events all come back to
    // this page.
    webView.setNavigationDelegate(std::static_pointer_cast<platform::NavigationDelegate>(delegates_));
    webView.setUIDelegate(std::static_pointer_cast<platform::UIDelegate>(delegates_));
    webView.setOpaque(false);
    webView.setBackgroundColor(Color::systemBackground());
    webView.setTranslatesAutoresizingMaskIntoConstraints(false);
    auto& root = *screen_.view();
    root.addSubview(webView.shared_from_this());
    // The view is pinned below the safe area at the top and to the root's edges on the other three
    // sides; views added later lie above earlier ones.
    LayoutConstraint::activate({ webView.topAnchor().constraintEqualTo(root.safeAreaLayoutGuide().topAnchor()),
        webView.leadingAnchor().constraintEqualTo(root.leadingAnchor()),
        webView.trailingAnchor().constraintEqualTo(root.trailingAnchor()),
        webView.bottomAnchor().constraintEqualTo(root.bottomAnchor()) });
}

void PaymentPage::open(const std::string& html)
{
    // The pay view is built once and then reused, and each call only reloads its HTML.
    if (!payWebView_) {
        platform::WebViewConfiguration configuration;
        configuration.defaultWebpagePreferences.allowsContentJavaScript = true;
        configuration.preferences.javaScriptCanOpenWindowsAutomatically = true;
        configuration.websiteDataStore = platform::WebsiteDataStore::defaultDataStore();
        // The true flag limits the return-page script to main frames, and injecting at document
        // start hides the result before it is drawn.
        configuration.userContentController->addUserScript(
            { returnPageScript(), platform::UserScriptInjectionTime::atDocumentStart, true });
        auto page = std::make_shared<platform::WebView>(Rect {}, std::move(configuration));
        page->setAccessibilityIdentifier("pay_web_view");
        placeWebView(*page);
        payWebView_ = page;
    }
    // The view is brought to the front again because pop-ups added since the last call may cover
    // it.
    screen_.view()->bringSubviewToFront(*payWebView_);
    payWebView_->setHidden(false);
    payWebView_->setOpaque(false);
    payWebView_->setBackgroundColor(Color::systemBackground());
    // No base address is given, so the form's relative parts would have nothing to resolve
    // against; the script address and ReturnUrl are therefore absolute.
    payWebView_->loadHTMLString(html, std::nullopt);
}

void PaymentPage::close()
{
    closePayWebView();
    closePopupWebViews();
}

void PaymentPage::closePayWebView()
{
    if (!payWebView_)
        return;
    payWebView_->setHidden(true);
    // The delegates are cleared before removal, so late callbacks from the discarded view no
    // longer reach the page.
    payWebView_->setNavigationDelegate({});
    payWebView_->setUIDelegate({});
    payWebView_->removeFromSuperview();
    payWebView_.reset();
}

void PaymentPage::closePopupWebViews()
{
    // std::exchange empties the list first; pop-ups that have already been freed are skipped.
    for (const auto& weak : std::exchange(popups_, {})) {
        if (auto popup = weak.lock()) {
            popup->setNavigationDelegate({});
            popup->setUIDelegate({});
            popup->removeFromSuperview();
        }
    }
    popupWebView_.reset();
}

bool PaymentPage::isReturnPage(const std::optional<std::string>& address) const
{
    auto parts = address ? platform::URLComponents::parse(*address) : std::nullopt;
    if (!parts || !parts->host())
        return false;
    // A port is appended after a colon, so a host h on port 8443 gives "h:8443"; the result must
    // equal the configured return host exactly.
    auto host = *parts->host() + (parts->port() ? ":" + std::to_string(*parts->port()) : "");
    return host == returnHost_ && parts->percentEncodedPath() == returnPath;
}

void PaymentPage::decidePolicy(platform::WebView& webView, const platform::NavigationAction& action,
    const std::function<void(NavigationActionPolicy)>& decisionHandler)
{
    // A request without an address, a scheme-less address and addresses internal to the page are
    // allowed as they are.
    if (!action.request.url)
        return decisionHandler(NavigationActionPolicy::allow);
    const auto& address = *action.request.url;
    auto scheme = schemeOf(address);
    static const char* const pageSchemes[] = { "about", "data", "blob", "file", "applewebdata", "javascript" };
    if (scheme.empty() || std::find(std::begin(pageSchemes), std::end(pageSchemes), scheme) != std::end(pageSchemes))
        return decisionHandler(NavigationActionPolicy::allow);
    // A new window's address goes into the page that asked; its policy then
    // decides again.
    if (!action.targetFrame) {
        decisionHandler(NavigationActionPolicy::cancel);
        webView.load(action.request);
        return;
    }
    bool web = scheme == "http" || scheme == "https";
    if (web && address.starts_with(stopAddress_)) {
        decisionHandler(NavigationActionPolicy::cancel);
        // The pay view is closed later on the main queue, not inside the decision callback, and
        // only while the page is still alive.
        DispatchQueue::main().async([weak = liveness()] {
            if (auto alive = weak.lock())
                alive->page.closePayWebView();
        });
        return;
    }
    if (web) {
        // An engine that cannot tell the frame here arms at the main frame's response.
        if (&webView == payWebView_.get() && action.targetFrame->isMainFrame == true && isReturnPage(address))
            awaitingResult_ = true;
        return decisionHandler(NavigationActionPolicy::allow);
    }
    // Addresses of card or payment apps, and any address another app can open, are cancelled here
    // and handed to the system to open. Unknown schemes are still allowed.
    if (scheme == "ispmobile" || scheme == "tolvenapp" || Application::shared().canOpenURL(address)) {
        decisionHandler(NavigationActionPolicy::cancel);
        DispatchQueue::main().async([weak = liveness(), address] {
            if (weak.lock())
                Application::shared().open(address);
        });
        return;
    }
    decisionHandler(NavigationActionPolicy::allow);
}

void PaymentPage::decideResponsePolicy(platform::WebView& webView, const platform::NavigationResponse& response,
    const std::function<void(platform::NavigationResponsePolicy)>& decisionHandler)
{
    // This sets the same flag again, for engines that report the frame only at the response.
    if (&webView == payWebView_.get() && response.isForMainFrame && isReturnPage(response.response.url))
        awaitingResult_ = true;
    // The status is logged with the secrets in the address masked; a response without a status is
    // not logged.
    if (response.response.httpStatusCode)
        platform::console("↩️ " + std::to_string(*response.response.httpStatusCode) + " "
            + maskAddressSecrets(response.response.url.value_or("")));
    decisionHandler(platform::NavigationResponsePolicy::allow);
}

void PaymentPage::checkPaymentResultPage(platform::WebView& webView)
{
    // A pop-up that finishes first is no answer to the payment.
    if (!awaitingResult_ || &webView != payWebView_.get())
        return;
    // The flag is cleared first, so each return-page load gives at most one result alert.
    awaitingResult_ = false;
    // The script runs again in case the document-start injection did not take effect.
    if (isReturnPage(webView.url()))
        webView.evaluateJavaScript(returnPageScript());
    // The page's visible text is expected to be the result's JSON; a failed evaluation gives no
    // text, which is read as unreadable.
    webView.evaluateJavaScript("document.body.innerText",
        [weak = liveness()](std::optional<nlohmann::json> result, std::optional<platform::WebError>) {
            if (auto alive = weak.lock())
                alive->page.showPaymentResult(result);
        });
}

PaymentPage::PaymentResult PaymentPage::readPaymentResult(const std::optional<nlohmann::json>& pageText)
{
    nlohmann::json page;
    if (pageText && pageText->is_string())
        page = nlohmann::json::parse(pageText->get_ref<const std::string&>(), nullptr, false);
    if (!page.is_object())
        return { false, paymentUnreadableTitle, paymentUnreadableMessage };
    auto text = [&page](const char* key) {
        auto found = page.find(key);
        return found != page.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    auto status = text("resultMessage");
    // The status is compared without regard to case: "success" counts as success, and any other or
    // missing status is a failure.
    std::transform(status.begin(), status.end(), status.begin(),
        [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (status == "SUCCESS")
        return { true, paymentSuccessTitle, paymentSuccessMessage };
    auto message = text("message");
    // A failure shows the page's own message and uses the fallback only when that message is
    // missing, not a string or empty; for example, {"resultMessage":"FAIL","message":""} gets the
    // fallback.
    return { false, paymentFailureTitle, message.empty() ? paymentFailureFallbackMessage : message };
}

void PaymentPage::showPaymentResult(const std::optional<nlohmann::json>& pageText)
{
    auto read = readPaymentResult(pageText);
    // Whatever the page says, the charge may have gone through: the fresh fee
    // list tells, and the blank return page must not stay over the screen.
    presentAlert(read.title, read.message, [weak = liveness()] {
        // The page is closed first, and the caller is told only afterwards, so the caller's
        // refresh runs with the web views already gone.
        if (auto alive = weak.lock()) {
            alive->page.close();
            alive->page.resultConfirmed_();
        }
    });
}

std::shared_ptr<platform::WebView> PaymentPage::openPopup(const platform::WebViewConfiguration& configuration)
{
    // The pop-up is built from the configuration the engine passed in, so it shares the opener's
    // settings and data store.
    auto popup = std::make_shared<platform::WebView>(Rect {}, configuration);
    popup->setAccessibilityIdentifier("pay_popup_web_view");
    placeWebView(*popup);
    popupWebView_ = popup;
    // Entries whose pop-ups have already been freed are dropped, so the list grows only with
    // pop-ups that still exist.
    std::erase_if(popups_, [](const auto& weak) { return weak.expired(); });
    popups_.push_back(popup);
    return popup;
}

void PaymentPage::closePopup(platform::WebView& webView)
{
    // Only the newest pop-up is closed here; a close request from any other view is ignored.
    if (&webView != popupWebView_.get())
        return;
    popupWebView_->removeFromSuperview();
    popupWebView_.reset();
}

void PaymentPage::becameDownload(
    platform::Download& download, const std::string& from, const std::optional<std::string>& address)
{
    // Without this delegate, destination and completion events would not reach this page.
    download.setDelegate(std::static_pointer_cast<platform::DownloadDelegate>(delegates_));
    platform::console("⬇️ became download from " + from + ": " + maskAddressSecrets(address.value_or("")));
}

std::filesystem::path PaymentPage::downloadDestination(const std::string& suggestedFilename)
{
    // filename() keeps only the last part, so "../../a.pdf" gives "a.pdf"; an empty name, ".",
    // "..", or a name ending in a slash falls back to "download".
    auto name = std::filesystem::path(suggestedFilename).filename();
    if (name.empty() || name == "." || name == "..")
        name = "download";
    auto folder = platform::temporaryFolder();
    std::error_code ignored;
    // A failure to create the folder is ignored, and the path is returned anyway.
    std::filesystem::create_directories(folder, ignored);
    return folder / name;
}

} // namespace tolven
