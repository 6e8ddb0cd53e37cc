#pragma once

#include "devstack/server/HttpsService.h"
#include "platform/foundation/Mutex.h"

#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace devstack {

// The card payment gateway's stand-in (SmartroPAY). Its script (scriptPath)
// gives the page `smartropay.init` and `smartropay.payment`, which post the
// page's payment form to the card page. The card page checks the form against
// its "EncryptData" (see MerchantSignature.h), opens one transaction per
// order (the form sent again shows the same one until it is decided, and is
// refused after, for the gateway's life) and offers: pay, fail (with or
// without a message), cancel (a link to the form's "StopUrl"), a pop-up
// window that closes itself, and a link to an "ispmobile" address. Paying or
// failing sends the browser to the form's "ReturnUrl" with the result signed
// by the gateway, for the return host (PaymentResultService) to read.
class PaymentGateway final : public HttpsService {
public:
    static constexpr const char* scriptPath = "/asset/js/SmartroPAY-1.0.min.js";
    static constexpr const char* cardPagePath = "/payment/card";
    static constexpr const char* decisionPath = "/payment/decide";
    // "?closeAfter=<milliseconds>" (at most 10 s, 300 ms without) sets when it closes itself.
    static constexpr const char* popupPath = "/payment/popup";
    // The result codes on the way to the return host.
    static constexpr const char* approvedCode = "3001";
    static constexpr const char* declinedCode = "4100";

    enum class Outcome { pending, approved, declined };
    struct Payment {
        std::string tid;
        std::string moid;
        std::string mid;
        std::string amt;
        Outcome outcome = Outcome::pending;
    };

    // The newest payments are kept, at most `keptPayments` of them (each up
    // to a few kilobytes with its return address, and a long-running devstack
    // takes many). An order is refused a second transaction whether its
    // payment is still kept or not.
    static constexpr std::size_t defaultKeptPayments = 1000;
    // A form whose "Mid" or "Moid" is longer than maxOrderKeyBytes, or whose
    // "ReturnUrl" or "StopUrl" is longer than maxAddressBytes, is refused:
    // they are what the gateway keeps of an order.
    static constexpr std::size_t maxOrderKeyBytes = 64;
    static constexpr std::size_t maxAddressBytes = 2048;
    explicit PaymentGateway(std::size_t keptPayments = defaultKeptPayments);

    // The kept payments, oldest first.
    std::vector<Payment> payments() const;

protected:
    void installRoutes(httplib::Server& server) override;

private:
    void showCardPage(const httplib::Request& request, httplib::Response& response);
    void decide(const httplib::Request& request, httplib::Response& response);

    // A payment and, while it is pending, where its result goes.
    struct Transaction {
        Payment payment;
        std::string returnUrl;
    };
    const std::size_t keptPayments_;
    mutable platform::Mutex mutex_;
    // Oldest first.
    std::deque<Transaction> transactions_ GUARDED_BY(mutex_);
    // Every order (merchant id, order id) that has had a transaction, kept or
    // not, so that no order is paid twice however often its signed form is
    // sent. The one thing kept without a count bound: a hundred bytes or so an order.
    std::set<std::pair<std::string, std::string>> orders_ GUARDED_BY(mutex_);
    unsigned long nextTransaction_ GUARDED_BY(mutex_) = 1;
};

} // namespace devstack
