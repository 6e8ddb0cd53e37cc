/*
 * Serves a card payment gateway over HTTPS with four routes: a script that sends a page's payment
 * form to the card page, the card page that checks a signed order and opens its transaction, a
 * decision endpoint, and a pop-up that closes itself. Transactions live in a bounded deque under
 * mutex_, and orders_ remembers every (Mid, Moid) that ever opened one. showCardPage creates a
 * pending transaction or shows the one already open, and decide settles it once and redirects with
 * a signed result. The expected order is script, then card page, then a decision that carries the
 * Tid the card page printed.
 */
#include "devstack/payment/PaymentGateway.h"

#include "devstack/payment/MerchantSignature.h"
#include "devstack/server/HtmlText.h"
#include "platform/foundation/URLComponents.h"
#include "platform/net/ParameterEncoding.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <utility>

namespace devstack {

namespace {

// Our own script behind the gateway's script address: the page's form is
// taken over and posted to the card page. "@CARD_PAGE@" is the card page's address.
constexpr const char* gatewayScript = R"JS((function () {
  var cardPage = "@CARD_PAGE@";
  window.smartropay = {
    mode: "REAL",
    init: function (options) {
      if (options && options.mode) this.mode = options.mode;
    },
    payment: function (options) {
      var form = options && document.getElementById(options.FormId);
      if (!form) {
        alert("결제 정보를 찾을 수 없습니다.");
        return;
      }
      form.action = cardPage;
      form.method = "post";
      form.acceptCharset = "UTF-8";
      form.submit();
    }
  };
})();
)JS";

// Served at popupPath; @CLOSE_AFTER@ is replaced with a whole number of milliseconds before
// window.close runs.
constexpr const char* popupPage = R"(<!DOCTYPE html>
<html lang="ko"><head><meta charset="utf-8"><title>카드사 인증</title></head><body>
<p id="popup">카드사 인증 중입니다.</p>
<script>setTimeout(function () { window.close(); }, @CLOSE_AFTER@);</script>
</body></html>
)";

// Gives an empty string when the request lacks the field, so every check below treats a missing
// field and an empty one alike.
std::string param(const httplib::Request& request, const char* name)
{
    return request.has_param(name) ? request.get_param_value(name) : std::string();
}

// Replaces every occurrence. The search resumes after the inserted value, so a value that itself
// contains the marker is not expanded again. For example, with marker "@X@", both occurrences in
// "a@X@b@X@" are replaced.
std::string replaced(std::string text, const std::string& marker, const std::string& value)
{
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
        text.replace(at, marker.size(), value);
    return text;
}

// True only for 1 to `maximum` ASCII digits. The cast to unsigned char keeps std::isdigit defined
// for bytes above 127. The length cap also bounds later std::stoi calls: five digits is at most
// 99999.
bool isDigits(const std::string& text, std::size_t maximum)
{
    return !text.empty() && text.size() <= maximum
        && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool isWebAddress(const std::string& text, bool httpsOnly)
{
    return (text.starts_with("https://") || (!httpsOnly && text.starts_with("http://")))
        && text.find_first_of(" \t\r\n\"<>") == std::string::npos && platform::URLComponents::parse(text).has_value();
}

// "15000" as "15,000".
std::string grouped(const std::string& digits)
{
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before position i whenever the count of digits from i to the end is a
        // multiple of three. For "15000" (size 5) that is i = 2, giving "15,000"; for "2048" it is
        // i = 1, giving "2,048". Empty input gives empty output.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

// The title is escaped for both the title element and the heading, but `body` is inserted as it
// is, so callers must escape whatever they put in it.
void page(httplib::Response& response, int status, const std::string& title, const std::string& body)
{
    response.status = status;
    response.set_content("<!DOCTYPE html>\n<html lang=\"ko\"><head><meta charset=\"utf-8\">"
                         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>"
            + htmlEscaped(title) + "</title></head><body>\n<h1>" + htmlEscaped(title) + "</h1>\n" + body
            + "</body></html>\n",
        "text/html; charset=utf-8");
}

// Every refusal is a 400 HTML page with the reason in the element whose id is "error"; each caller
// returns right after calling it.
void refuse(httplib::Response& response, const std::string& why)
{
    page(response, 400, "결제 요청 오류", "<p id=\"error\">" + htmlEscaped(why) + "</p>\n");
}

// `url` without its fragment, with the query items added in the order of
// their names (names and values percent-encoded); as it is when it is no address.
std::string withQuery(const std::string& url, const platform::Parameters& items)
{
    auto components = platform::URLComponents::parse(url);
    if (!components)
        return url;
    // The items are appended after any query the address already has.
    components->appendPercentEncodedQueryItems(platform::percentEscapedQueryItems(items));
    components->setPercentEncodedFragment(std::nullopt);
    return components->string();
}

} // namespace

// keptPayments is raised to at least 1, so when the deque is full showCardPage always has an
// oldest transaction to pop before it pushes the new one.
PaymentGateway::PaymentGateway(std::size_t keptPayments)
    : HttpsService("payment gateway")
    , keptPayments_(std::max<std::size_t>(keptPayments, 1))
{
}

// Copies the payments under the lock, so the caller gets a snapshot that later requests do not
// change. Return addresses are not part of the copy.
std::vector<PaymentGateway::Payment> PaymentGateway::payments() const
{
    platform::MutexLock lock(mutex_);
    std::vector<Payment> payments;
    for (const auto& transaction : transactions_)
        payments.push_back(transaction.payment);
    return payments;
}

void PaymentGateway::installRoutes(httplib::Server& server)
{
    // The card page address is built from baseUrl() on each request, so the script points back at
    // whatever address this service listens on.
    server.Get(scriptPath, [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            replaced(gatewayScript, "@CARD_PAGE@", baseUrl() + cardPagePath), "text/javascript; charset=utf-8");
    });
    server.Post(cardPagePath,
        [this](const httplib::Request& request, httplib::Response& response) { showCardPage(request, response); });
    server.Post(decisionPath,
        [this](const httplib::Request& request, httplib::Response& response) { decide(request, response); });
    // Captures nothing, because the pop-up keeps no state. A closeAfter that is absent, not
    // digits, longer than five digits or above 10000 becomes 300; "05000" passes and is inserted
    // as written.
    server.Get(popupPath, [](const httplib::Request& request, httplib::Response& response) {
        auto closeAfter = param(request, "closeAfter");
        if (!isDigits(closeAfter, 5) || std::stoi(closeAfter) > 10000)
            closeAfter = "300";
        response.set_content(replaced(popupPage, "@CLOSE_AFTER@", closeAfter), "text/html; charset=utf-8");
    });
}

void PaymentGateway::showCardPage(const httplib::Request& request, httplib::Response& response)
{
    // These are the four fields that EncryptData signs, in the same order paymentEncryptData uses.
    PaymentOrderValues order { param(request, "Amt"), param(request, "Moid"), param(request, "Mid"),
        param(request, "EdiDate") };
    auto returnUrl = param(request, "ReturnUrl");
    auto stopUrl = param(request, "StopUrl");
    // Amt must be plain digits (at most 12), so "15,000" is refused here rather than by the
    // signature check.
    if (!isDigits(order.amt, 12) || order.moid.empty() || order.mid.empty() || order.ediDate.empty()) {
        refuse(response, "주문 정보(Amt, Moid, Mid, EdiDate)가 올바르지 않습니다.");
        return;
    }
    // The length limits come before the signature check, so an oversized form is refused even when
    // it is correctly signed, and nothing oversized is ever stored.
    if (order.moid.size() > maxOrderKeyBytes || order.mid.size() > maxOrderKeyBytes) {
        refuse(response, "Moid와 Mid는 " + std::to_string(maxOrderKeyBytes) + "바이트를 넘을 수 없습니다.");
        return;
    }
    if (returnUrl.size() > maxAddressBytes || stopUrl.size() > maxAddressBytes) {
        refuse(response,
            "ReturnUrl과 StopUrl은 " + grouped(std::to_string(maxAddressBytes)) + "바이트를 넘을 수 없습니다.");
        return;
    }
    // An empty or wrong EncryptData fails either the length test or the constant-time comparison.
    // Changing any one of the four fields changes the expected value.
    if (!merchantSignatureMatches({ order.amt, order.moid, order.mid, order.ediDate }, param(request, "EncryptData"))) {
        refuse(response, "주문 정보가 주문과 일치하지 않습니다 (EncryptData).");
        return;
    }
    // Results never travel over plain HTTP.
    if (!isWebAddress(returnUrl, true)) {
        refuse(response, "ReturnUrl은 https 주소여야 합니다.");
        return;
    }
    // StopUrl is optional. When it is given it may be http or https, because it is only placed in
    // a link on the page.
    if (!stopUrl.empty() && !isWebAddress(stopUrl, false)) {
        refuse(response, "StopUrl이 올바르지 않습니다.");
        return;
    }

    std::string tid;
    {
        // Lookup, order registration, numbering and insertion all happen under one lock, so two
        // concurrent posts of the same form cannot both open a transaction.
        platform::MutexLock lock(mutex_);
        auto known = std::find_if(transactions_.begin(), transactions_.end(), [&](const Transaction& transaction) {
            return transaction.payment.mid == order.mid && transaction.payment.moid == order.moid;
        });
        if (known == transactions_.end()) {
            // An order whose transaction was let go is over as well.
            if (!orders_.emplace(order.mid, order.moid).second) {
                refuse(response, "이미 거래가 있었던 주문입니다. 새로 주문해 주세요.");
                return;
            }
            char number[32];
            // Numbers start at 1 and rise only when a transaction is created, giving
            // "T0000000001", then "T0000000002", and so on. A refused form uses no number.
            std::snprintf(number, sizeof number, "T%010lu", nextTransaction_++);
            // At capacity the oldest transaction is dropped before the new one is added, so the
            // deque never holds more than keptPayments_. The dropped order stays in orders_.
            if (transactions_.size() == keptPayments_)
                transactions_.pop_front();
            transactions_.push_back({ { number, order.moid, order.mid, order.amt, Outcome::pending }, returnUrl });
            known = std::prev(transactions_.end());
        } else if (known->payment.outcome != Outcome::pending) {
            refuse(response, "이미 결제가 끝난 주문입니다. 새로 주문해 주세요.");
            return;
        }
        // The same form again while its page is open (a reload) shows the same transaction.
        tid = known->payment.tid;
    }
    // GoodsName and Moid are escaped. The tid is the gateway's own "T"-and-digits number and Amt
    // has passed isDigits, so both go in as they are. The form posts Tid plus one of three
    // Decision values to decisionPath.
    std::string body = "<p id=\"goods\">" + htmlEscaped(param(request, "GoodsName")) + "</p>\n" + "<p id=\"amount\">"
        + grouped(order.amt) + "원</p>\n" + "<p id=\"order\">주문번호 " + htmlEscaped(order.moid) + "</p>\n"
        + "<form id=\"decision\" method=\"post\" action=\"" + decisionPath + "\">\n"
        + "<input type=\"hidden\" name=\"Tid\" value=\"" + tid + "\">\n"
        + "<button id=\"pay\" name=\"Decision\" value=\"pay\">결제</button>\n"
        + "<button id=\"fail\" name=\"Decision\" value=\"fail\">실패</button>\n"
        + "<button id=\"failSilently\" name=\"Decision\" value=\"failSilently\">실패 (메시지 없음)</button>\n"
        + "</form>\n";
    if (!stopUrl.empty())
        body += "<p><a id=\"cancel\" href=\"" + htmlEscaped(stopUrl) + "\">취소</a></p>\n";
    body += std::string("<p><button id=\"popup\" onclick=\"window.open('") + popupPath
        + "')\">카드사 인증 창</button></p>\n" + "<p><a id=\"isp\" href=\"ispmobile://payment?tid=" + tid
        + "\">ISP/페이북 앱으로 결제</a></p>\n";
    page(response, 200, "SmartroPAY 카드 결제", body);
}

void PaymentGateway::decide(const httplib::Request& request, httplib::Response& response)
{
    // The decision is checked before the lock is taken, so an unknown value is refused without
    // touching any transaction.
    auto tid = param(request, "Tid");
    auto decision = param(request, "Decision");
    if (decision != "pay" && decision != "fail" && decision != "failSilently") {
        refuse(response, "알 수 없는 결정입니다.");
        return;
    }
    Payment payment;
    std::string returnUrl;
    {
        platform::MutexLock lock(mutex_);
        auto found = std::find_if(transactions_.begin(), transactions_.end(),
            [&](const Transaction& transaction) { return transaction.payment.tid == tid; });
        // An unknown Tid, one already decided and one dropped from the deque all get the same
        // refusal, so each transaction redirects at most once.
        if (found == transactions_.end() || found->payment.outcome != Outcome::pending) {
            refuse(response, "거래가 없거나 이미 끝났습니다.");
            return;
        }
        // fail and failSilently both record a decline; they differ only in the message sent back.
        found->payment.outcome = decision == "pay" ? Outcome::approved : Outcome::declined;
        payment = found->payment;
        // The return address is cleared once it is used, since a decided transaction keeps no
        // destination.
        returnUrl = std::exchange(found->returnUrl, {});
    }
    // The signature covers Tid, code, message, Amt and Moid in that order, which is the order
    // PaymentResultService checks; failSilently signs an empty message.
    std::string code = decision == "pay" ? approvedCode : declinedCode;
    std::string message = decision == "pay" ? "정상 승인되었습니다."
        : decision == "fail"                ? "카드 승인이 거절되었습니다."
                                            : "";
    // A 303 makes the browser follow with a GET to the return page, carrying the result in the
    // query.
    response.status = 303;
    response.set_header("Location",
        withQuery(returnUrl,
            {
                { "Tid", payment.tid },
                { "ResultCode", code },
                { "ResultMsg", message },
                { "Amt", payment.amt },
                { "Moid", payment.moid },
                { "Signature", merchantSignature({ payment.tid, code, message, payment.amt, payment.moid }) },
            }));
}

} // namespace devstack
