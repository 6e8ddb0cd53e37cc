#pragma once

#include "devstack/server/HttpsService.h"

#include <atomic>

namespace devstack {

// The return host: the merchant's page that the payment gateway sends the
// browser to at the end. "/api/result" checks the gateway's signature on the
// result and answers JSON with "resultMessage" ("SUCCESS" or "FAIL") and
// "message" (the gateway's text, possibly empty).
class PaymentResultService final : public HttpsService {
public:
    static constexpr const char* resultPath = "/api/result";

    PaymentResultService();

    // While set, the page answers with a text that is not JSON, as a broken
    // return page would.
    void setAnswersUnreadable(bool unreadable) { unreadable_ = unreadable; }

protected:
    void installRoutes(httplib::Server& server) override;

private:
    std::atomic<bool> unreadable_ { false };
};

} // namespace devstack
