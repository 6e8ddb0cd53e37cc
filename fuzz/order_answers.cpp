// The fee order's answer, parsed as the HTTP client parses it; the order
// object it holds, if any, is written into the payment page.
#include "TOLVEN/parking/ParkingAnswers.h"
#include "TOLVEN/parking/PaymentPage.h"

#include "platform/net/JsonParsing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto answer = platform::parseJsonOrDiscarded(std::string_view(reinterpret_cast<const char*>(data), size));
    if (answer.is_discarded())
        return 0;
    if (auto order = tolven::parkingAnswers::orderObjectOf(answer)) {
        // No order value may add markup: the form keeps its 17 fields and one script.
        auto page = tolven::PaymentPage::makePaymentFormHTML(*order);
        auto count = [&page](std::string_view what) {
            std::size_t found = 0;
            for (auto at = page.find(what); at != std::string::npos; at = page.find(what, at + 1))
                ++found;
            return found;
        };
        if (count("<input") != 17 || count("<script") != 2 || count("\"/>") != 19)
            std::abort();
    }
    return 0;
}
