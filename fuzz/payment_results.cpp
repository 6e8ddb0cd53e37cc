// The payment gateway's return page as the payment page reads it: its text,
// expected to be a JSON object with "resultMessage" and "message".
#include "TOLVEN/parking/PaymentPage.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    auto read = tolven::PaymentPage::readPaymentResult(nlohmann::json(text));
    // Every outcome tells the user something.
    if (read.title.empty() || read.message.empty())
        std::abort();
    return 0;
}
