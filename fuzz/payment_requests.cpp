// The payment gateway's and the return host's handlers, given requests from
// any client: the card page's transaction id is followed into later requests
// as "@TID@", and the return page's address from the gateway's redirect as
// "@RESULT@".
#include "InProcessServer.h"

#include "devstack/payment/PaymentGateway.h"
#include "devstack/payment/PaymentResultService.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzzing::Conversation conversation = [] {
        fuzzing::Conversation made;
        made.capture("TID", R"re(name="Tid" value="([^"]*)")re");
        made.capture("RESULT", R"re(Location: https://[^/\r\n]*(/[^\r\n]*))re");
        return made;
    }();
    // New services for each input, so that no input leaves state behind. Both
    // answer on one server: their paths do not overlap.
    devstack::PaymentGateway gateway;
    devstack::PaymentResultService returnHost;
    fuzzing::InProcessServer server(gateway);
    returnHost.serveOn(server);
    conversation.run(server, { reinterpret_cast<const char*>(data), size });
    return 0;
}
