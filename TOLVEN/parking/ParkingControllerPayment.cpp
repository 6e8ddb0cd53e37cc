// The payment page: the order's form in a web view, the gateway's flow in it
// and in its pop-ups, and the result read from the return page.
#include "TOLVEN/parking/ParkingController.h"
#include "TOLVEN/signin/SecretMasking.h"

#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URLComponents.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace tolven {

using namespace platform::ui;
using platform::DispatchQueue;
using platform::NavigationActionPolicy;

namespace {

// A value for an attribute between double quotes: a quote or markup in an
// order value must not end the attribute. The browser decodes it again, so
// the gateway receives the value as the order gave it.
std::string escapedAttribute(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        // Only these four characters change. '&' is escaped as well, so text that already looks
        // like an entity reaches the gateway literally: a value "a&amp;" is written as
        // "a&amp;amp;", and a value a"b as a&quot;b.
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
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.')
            return "";
        scheme += static_cast<char>(std::tolower(u));
    }
    return scheme;
}

void presentAlert(ParkingController& screen, std::optional<std::string> title, std::optional<std::string> message,
    std::function<void()> onConfirm = {})
{
    // Title and message may each be absent. The single confirm button runs onConfirm only when one
    // was given, so an alert without it only informs.
    auto alert = std::make_shared<AlertController>(std::move(title), std::move(message), AlertControllerStyle::alert);
    alert->addAction(std::make_shared<AlertAction>("확인", AlertActionStyle::defaultStyle, [onConfirm = std::move(onConfirm)](AlertAction&) {
        if (onConfirm)
            onConfirm();
    }));
    screen.present(alert, true);
}

// A JavaScript string literal; the hosts come from the bundle, which may hold
// text that is not UTF-8.
std::string scriptString(const std::string& text)
{
    // The replace handler turns bytes that are not valid UTF-8 into U+FFFD instead of throwing.
    // The JSON quoting escapes quotes and backslashes, so a host's text stays inside the literal.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

std::string todayDateString()
{
    // Built once, on first use, with a fixed pattern, the ko_KR locale and the Seoul time zone, so
    // the eight digits of year, month and day do not depend on the device's zone.
    static const platform::DateFormatter formatter("yyyyMMdd", "ko_KR", "Asia/Seoul");
    // This date is the script's version query, so the script's address changes once a day in Seoul
    // time.
    return formatter.string(platform::clock().now());
}

std::string ParkingController::orderValueText(const std::string& key, const nlohmann::json& order)
{
    auto found = order.find(key);
    if (found == order.end())
        return "";
    // A missing key gives "". A string gives its text without quotes, and any other value gives
    // its JSON text: amt 5000 becomes "5000", and a null becomes "null".
    return found->is_string() ? found->get<std::string>() : found->dump();
}

std::string ParkingController::makePaymentFormHTML(const nlohmann::json& order) const
{
    auto value = [&order](const char* key) { return orderValueText(key, order); };
    // Fixed fields sit beside values taken from the backend's order. ReturnUrl is built from the
    // same host and path that isReturnPage and returnPageScript compare against, and StopUrl is
    // the prefix the navigation policy watches for.
    const std::pair<const char*, std::string> fields[] = {
        { "PayMethod", "CARD" },
        { "GoodsCnt", "1" },
        { "GoodsName", "주차권 결제" },
        { "Amt", value("amt") },
        { "Moid", value("moid") },
        { "Mid", value("mid") },
        { "ReturnUrl", "https://" + pgReturnHost + pgReturnPath },
        { "BuyerName", value("buyerName") },
        { "BuyerTel", value("buyerTel") },
        { "BuyerEmail", value("buyerEmail") },
        { "VbankExpDate", value("vbankExpDate") },
        { "EncryptData", value("encryptData") },
        { "GoodsCl", value("goodsCl") },
        { "EdiDate", value("ediDate") },
        { "ClientType", "HYB" },
        { "StopUrl", stopScheme },
        { "UrlScheme", "tolvenapp://main" },
    };
    // The form has no action of its own. On load, the page's script starts the gateway's script
    // and hands it the form by its id, and that script performs the post.
    std::string html = "<html lang=\"ko\">\n"
                       "<head>\n"
                       "  <meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\"/>\n"
                       "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1, shrink-to-fit=no\"/>\n"
                       "  <title>SmartroPAY</title>\n"
                       "  <script src=\"https://"
        + escapedAttribute(pgScriptHost) + "/asset/js/SmartroPAY-1.0.min.js?version=" + todayDateString() + "\"></script>\n"
        + "  <script type=\"text/javascript\">\n"
          "    window.onload = function(){ smartropay.init({mode:\"REAL\"}); smartropay.payment({FormId:'tranMgr'}); };\n"
          "  </script>\n"
          "</head>\n"
          "<body>\n"
          "  <form id=\"tranMgr\" name=\"tranMgr\" method=\"post\">\n";
    // Each value is escaped, so an order value cannot end its attribute or add tags. The inputs
    // appear in the array's order.
    for (const auto& [name, text] : fields)
        html += std::string("    <input type=\"hidden\" name=\"") + name + "\" value=\"" + escapedAttribute(text) + "\"/>\n";
    return html + "  </form>\n</body>\n</html>";
}

std::string ParkingController::returnPageScript() const
{
    // Acts only when the page's host, port included, and its path equal the return host and path
    // exactly. It then paints background and text white, so the raw result page is not seen while
    // its text is read.
    return "(function () {\n"
           "  try {\n"
           "    if (location.host !== "
        + scriptString(pgReturnHost) + " || location.pathname !== " + scriptString(pgReturnPath)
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

void ParkingController::placeWebView(platform::WebView& webView)
{
    // The screen becomes each view's navigation and UI delegate. The payment page and every pop-up
    // share this placement: they span the full width, from the safe area's top down to the bottom
    // of the root view.
    webView.setNavigationDelegate(std::static_pointer_cast<platform::NavigationDelegate>(self()));
    webView.setUIDelegate(std::static_pointer_cast<platform::UIDelegate>(self()));
    webView.setOpaque(false);
    webView.setBackgroundColor(Color::systemBackground());
    webView.setTranslatesAutoresizingMaskIntoConstraints(false);
    auto& root = *view();
    root.addSubview(webView.shared_from_this());
    LayoutConstraint::activate({ webView.topAnchor().constraintEqualTo(root.safeAreaLayoutGuide().topAnchor()),
        webView.leadingAnchor().constraintEqualTo(root.leadingAnchor()),
        webView.trailingAnchor().constraintEqualTo(root.trailingAnchor()),
        webView.bottomAnchor().constraintEqualTo(root.bottomAnchor()) });
}

void ParkingController::setupPayWebView()
{
    // Only one payment page exists at a time; a second call keeps the one already open.
    if (payWebView)
        return;
    platform::WebViewConfiguration configuration;
    configuration.defaultWebpagePreferences.allowsContentJavaScript = true;
    configuration.preferences.javaScriptCanOpenWindowsAutomatically = true;
    configuration.websiteDataStore = platform::WebsiteDataStore::defaultDataStore();
    // Injected at document start, so the hiding style can apply on the return page from its first
    // paint.
    configuration.userContentController->addUserScript({ returnPageScript(), platform::UserScriptInjectionTime::atDocumentStart, true });
    auto page = std::make_shared<platform::WebView>(Rect {}, std::move(configuration));
    page->setAccessibilityIdentifier("pay_web_view");
    placeWebView(*page);
    payWebView = page;
}

void ParkingController::closePayWebView()
{
    if (!payWebView)
        return;
    // The delegates are detached before removal, so the closing page sends no later callbacks to
    // the screen.
    payWebView->setHidden(true);
    payWebView->setNavigationDelegate({});
    payWebView->setUIDelegate({});
    payWebView->removeFromSuperview();
    payWebView.reset();
}

void ParkingController::finishPaymentAndReload()
{
    // Shows the held rows unchecked at once, then replaces cars and fees when the backend answers.
    closePayWebView();
    selectedRows.clear();
    applyCarFilter();
    fetchParkingList();
}

bool ParkingController::isReturnPage(const std::optional<std::string>& address) const
{
    // A port is appended as ':' and its number, so an address on host h with port 8443 matches
    // only a return host written "h:8443". The path is compared while still percent-encoded, and
    // an address without a host never matches.
    auto parts = address ? platform::URLComponents::parse(*address) : std::nullopt;
    if (!parts || !parts->host())
        return false;
    auto host = *parts->host() + (parts->port() ? ":" + std::to_string(*parts->port()) : "");
    return host == pgReturnHost && parts->percentEncodedPath() == pgReturnPath;
}

void ParkingController::paymentNavigationPolicy(platform::WebView& webView, const platform::NavigationAction& action,
    const std::function<void(NavigationActionPolicy)>& decisionHandler)
{
    // A request without an address is left to the engine.
    if (!action.request.url)
        return decisionHandler(NavigationActionPolicy::allow);
    const auto& address = *action.request.url;
    auto scheme = schemeOf(address);
    static const char* const pageSchemes[] = { "about", "data", "blob", "file", "applewebdata", "javascript" };
    // Page-internal schemes, and addresses without a well-formed scheme, stay in the view.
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
    // The stop address is matched as a prefix of http or https addresses only. The page closes on
    // a later turn, after the decision has been given; the selection stays, and nothing reloads.
    if (web && address.starts_with(stopScheme)) {
        decisionHandler(NavigationActionPolicy::cancel);
        DispatchQueue::main().async([weak = weakSelf()] {
            if (auto self = weak.lock())
                self->closePayWebView();
        });
        return;
    }
    if (web) {
        // An engine that cannot tell the frame here arms at the main frame's response.
        if (action.targetFrame->isMainFrame == true && isReturnPage(address))
            awaitingPGResult = true;
        return decisionHandler(NavigationActionPolicy::allow);
    }
    // ispmobile and tolvenapp addresses leave the web view even when canOpenURL says no. Any other
    // scheme the system can open leaves too; anything else is allowed to load in the view.
    if (scheme == "ispmobile" || scheme == "tolvenapp" || Application::shared().canOpenURL(address)) {
        decisionHandler(NavigationActionPolicy::cancel);
        // Opened on a later turn, after the decision handler has run.
        DispatchQueue::main().async([weak = weakSelf(), address] {
            if (auto self = weak.lock())
                self->openExternally(address);
        });
        return;
    }
    decisionHandler(NavigationActionPolicy::allow);
}

void ParkingController::decidePolicyForNavigationAction(platform::WebView& webView, const platform::NavigationAction& action,
    std::function<void(NavigationActionPolicy)> decisionHandler)
{
    paymentNavigationPolicy(webView, action, decisionHandler);
}

void ParkingController::openExternally(const std::string& address)
{
    Application::shared().open(address);
}

void ParkingController::logNavigationResponse(const platform::NavigationResponse& response,
    const std::function<void(platform::NavigationResponsePolicy)>& decisionHandler)
{
    if (response.response.httpStatusCode)
        platform::console("↩️ " + std::to_string(*response.response.httpStatusCode) + " "
            + maskAddressSecrets(response.response.url.value_or("")));
    decisionHandler(platform::NavigationResponsePolicy::allow);
}

void ParkingController::decidePolicyForNavigationResponse(platform::WebView&, const platform::NavigationResponse& response,
    std::function<void(platform::NavigationResponsePolicy)> decisionHandler)
{
    // Arms the same flag from the main frame's response, covering return-page navigations that the
    // action check at 548 could not place.
    if (response.isForMainFrame && isReturnPage(response.response.url))
        awaitingPGResult = true;
    logNavigationResponse(response, decisionHandler);
}

void ParkingController::didFailProvisionalNavigation(platform::WebView&, const platform::WebError& error)
{
    platform::console("❌ didFailProvisionalNavigation: " + error.description);
}

void ParkingController::didFailNavigation(platform::WebView&, const platform::WebError& error)
{
    platform::console("❌ didFail navigation: " + error.description);
}

void ParkingController::checkPaymentResultPage(platform::WebView& webView)
{
    if (!awaitingPGResult)
        return;
    // Cleared before the read, so each arming gives exactly one read of the result.
    awaitingPGResult = false;
    // Runs the hiding script again on the return page before its text is taken.
    if (isReturnPage(webView.url()))
        webView.evaluateJavaScript(returnPageScript());
    // The page's visible text is expected to be JSON. The answer reaches handlePaymentResult
    // through the screen's weak handle.
    webView.evaluateJavaScript("document.body.innerText",
        [weak = weakSelf()](std::optional<nlohmann::json> result, std::optional<platform::WebError> error) {
            handlePaymentResult(weak, result, error);
        });
}

ParkingController::PaymentResult ParkingController::readPaymentResult(const std::optional<nlohmann::json>& pageText)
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
    // Compared without regard to case: "success" and "Success" both count. Any other status, or
    // none, is a failure, whose message is the page's "message" or the fallback when that is empty
    // or not a string.
    std::transform(status.begin(), status.end(), status.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (status == "SUCCESS")
        return { true, paymentSuccessTitle, paymentSuccessMessage };
    auto message = text("message");
    return { false, paymentFailureTitle, message.empty() ? paymentFailureFallbackMessage : message };
}

void ParkingController::handlePaymentResult(const std::weak_ptr<ParkingController>& screen, const std::optional<nlohmann::json>& result,
    const std::optional<platform::WebError>&)
{
    auto self = screen.lock();
    if (!self)
        return;
    auto read = readPaymentResult(result);
    // A failure alert only informs: the page stays open, the selection stays, and nothing reloads.
    // Only a success reloads, and only after its confirm button is tapped.
    if (!read.succeeded)
        return presentAlert(*self, read.title, read.message);
    presentAlert(*self, read.title, read.message, [screen] {
        if (auto self = screen.lock())
            self->finishPaymentAndReload();
    });
}

std::shared_ptr<platform::WebView> ParkingController::createPopupWebView(const platform::WebViewConfiguration& configuration)
{
    // A pop-up takes the configuration the engine passed in and is laid over the payment page. The
    // screen holds only the pop-up made last, so a newer one replaces that reference.
    auto popup = std::make_shared<platform::WebView>(Rect {}, configuration);
    placeWebView(*popup);
    popupWebView = popup;
    return popup;
}

std::shared_ptr<platform::WebView> ParkingController::createWebView(platform::WebView&, const platform::WebViewConfiguration& configuration,
    const platform::NavigationAction&, const platform::WindowFeatures&)
{
    return createPopupWebView(configuration);
}

void ParkingController::closePopupWebView(platform::WebView& webView)
{
    // Only the pop-up the screen holds is closed; a close request from any other view, the payment
    // page included, is ignored.
    if (&webView != popupWebView.get())
        return;
    popupWebView->removeFromSuperview();
    popupWebView.reset();
}

void ParkingController::presentJavaScriptAlert(const std::string& message, std::function<void()> completionHandler)
{
    // The page's alert waits for the user: the engine's completion runs only from the confirm
    // button.
    presentAlert(*this, std::nullopt, message, std::move(completionHandler));
}

void ParkingController::runJavaScriptAlertPanel(platform::WebView&, const std::string& message, const platform::FrameInfo&,
    std::function<void()> completionHandler)
{
    presentJavaScriptAlert(message, std::move(completionHandler));
}

void ParkingController::navigationActionDidBecomeDownload(platform::WebView&, const platform::NavigationAction& action,
    platform::Download& download)
{
    // The screen also becomes the download's delegate, and the logged address is masked.
    download.setDelegate(std::static_pointer_cast<platform::DownloadDelegate>(self()));
    platform::console("⬇️ became download from navigationAction: " + maskAddressSecrets(action.request.url.value_or("")));
}

void ParkingController::navigationResponseDidBecomeDownload(platform::WebView&, const platform::NavigationResponse& response,
    platform::Download& download)
{
    download.setDelegate(std::static_pointer_cast<platform::DownloadDelegate>(self()));
    platform::console("⬇️ became download from response: " + maskAddressSecrets(response.response.url.value_or("")));
}

std::filesystem::path ParkingController::downloadDestination(const std::string& suggestedFilename)
{
    // Only the last part of the suggested name is kept, so "a/b/receipt.pdf" gives "receipt.pdf".
    // A name that is empty, "." or ".." becomes "download".
    auto name = std::filesystem::path(suggestedFilename).filename();
    if (name.empty() || name == "." || name == "..")
        name = "download";
    auto folder = platform::temporaryFolder();
    // A failure to create the folder is ignored, and the path is returned all the same.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder / name;
}

void ParkingController::decideDestination(platform::Download&, const platform::WebResponse&, const std::string& suggestedFilename,
    std::function<void(std::optional<std::filesystem::path>)> completionHandler)
{
    // Each download goes to its name inside the temporary folder. An existing file with that name
    // is not checked here.
    completionHandler(downloadDestination(suggestedFilename));
}

void ParkingController::downloadDidFail(platform::Download&, const platform::WebError& error)
{
    platform::console("❌ download failed: " + error.description);
}

void ParkingController::downloadDidFinish(platform::Download&)
{
    platform::console("✅ download finished");
}

} // namespace tolven
