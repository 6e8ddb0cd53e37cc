#include "devstack/payment/MerchantSignature.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

namespace devstack {

namespace {

// The devstack stands in for the merchant's contract with the gateway; its
// key is a constant of the stand-in, known to the backend and the gateway.
constexpr const char* merchantKey = "devstack-smartropay-merchant-key";

} // namespace

std::string merchantSignature(const std::vector<std::string>& parts)
{
    // Each part behind its length: parts come from forms and may hold any bytes.
    std::string message;
    for (const auto& part : parts)
        message += std::to_string(part.size()) + ":" + part;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), merchantKey, static_cast<int>(std::char_traits<char>::length(merchantKey)),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length))
        throw std::runtime_error("HMAC-SHA256 failed");
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0xf];
    }
    return hex;
}

bool merchantSignatureMatches(const std::vector<std::string>& parts, const std::string& given)
{
    auto expected = merchantSignature(parts);
    return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

std::string paymentEncryptData(const PaymentOrderValues& values)
{
    return merchantSignature({ values.amt, values.moid, values.mid, values.ediDate });
}

} // namespace devstack
