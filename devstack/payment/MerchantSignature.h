#pragma once

#include <string>
#include <vector>

namespace devstack {

// The values of a fee order that the payment gateway checks its form against.
struct PaymentOrderValues {
    std::string amt;
    std::string moid;
    std::string mid;
    std::string ediDate;
};

// A keyed hash (HMAC-SHA256 with the devstack's merchant key, lowercase hex)
// over `parts`, each written behind its length, so that no part can run into
// the next.
std::string merchantSignature(const std::vector<std::string>& parts);
// Compared in constant time.
bool merchantSignatureMatches(const std::vector<std::string>& parts, const std::string& given);

// The order's "EncryptData": the merchant signature of its amount, order id,
// merchant id and date. The backend's order puts it in the order; the gateway
// refuses a payment form whose values do not give it.
std::string paymentEncryptData(const PaymentOrderValues& values);

} // namespace devstack
