// The fee order's answer, parsed as the HTTP client parses it; the order
// object it holds, if any, is written into the payment page.
#include "TOLVEN/parking/ParkingAnswers.h"
#include "TOLVEN/parking/ParkingController.h"

#include "platform/net/JsonParsing.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto screen = std::make_shared<tolven::ParkingController>();
    auto answer = platform::parseJsonOrDiscarded(std::string_view(reinterpret_cast<const char*>(data), size));
    if (answer.is_discarded())
        return 0;
    if (auto order = tolven::parkingAnswers::orderObjectOf(answer))
        (void)screen->makePaymentFormHTML(*order);
    return 0;
}
