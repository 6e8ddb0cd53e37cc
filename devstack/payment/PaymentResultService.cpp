/*
 * Answers at resultPath, for both GET and POST, with one handler. It checks the gateway's
 * signature over Tid, ResultCode, ResultMsg, Amt and Moid, and reports SUCCESS only for a verified
 * result whose code is the approval code.
 */
#include "devstack/payment/PaymentResultService.h"

#include "devstack/payment/MerchantSignature.h"
#include "devstack/payment/PaymentGateway.h"

#include <nlohmann/json.hpp>

namespace devstack {

namespace {

std::string param(const httplib::Request& request, const char* name)
{
    return request.has_param(name) ? request.get_param_value(name) : std::string();
}

} // namespace

PaymentResultService::PaymentResultService()
    : HttpsService("payment return host")
{
}

void PaymentResultService::installRoutes(httplib::Server& server)
{
    auto answer = [this](const httplib::Request& request, httplib::Response& response) {
        // unreadable_ is checked first, so while it is set no signature is checked and the answer
        // is plain text.
        if (unreadable_) {
            response.set_content("결과를 처리하지 못했습니다.", "text/plain; charset=utf-8");
            return;
        }
        auto code = param(request, "ResultCode");
        auto message = param(request, "ResultMsg");
        nlohmann::json result;
        // A missing field enters the signature as an empty string. A bad signature gives FAIL with
        // a fixed message instead of the query's own text.
        if (!merchantSignatureMatches(
                { param(request, "Tid"), code, message, param(request, "Amt"), param(request, "Moid") },
                param(request, "Signature")))
            result = { { "resultMessage", "FAIL" }, { "message", "결제 결과를 확인하지 못했습니다." } };
        else
            result = { { "resultMessage", code == PaymentGateway::approvedCode ? "SUCCESS" : "FAIL" },
                { "message", message } };
        // Texts from the query may be any bytes; they are escaped, never a reason to fail.
        // The charset said: a browser shows JSON without one as Latin-1.
        response.set_content(
            result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json; charset=utf-8");
    };
    server.Get(resultPath, answer);
    server.Post(resultPath, answer);
}

} // namespace devstack
