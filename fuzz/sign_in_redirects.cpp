// Where the sign-in pages send the browser comes from the identity provider:
// the headless browser resolves each Location against the page it came from,
// and the callback address's query gives the code and the state.
#include "platform/foundation/URLComponents.h"
#include "platform/oidc/AuthorizationRequest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string location(reinterpret_cast<const char*>(data), size);
    platform::queryParameters(location);
    // An address written again reads back the same.
    if (auto raw = platform::URLComponents::parse(location)) {
        auto again = platform::URLComponents::parse(raw->string());
        if (!again || again->percentEncodedPath() != raw->percentEncodedPath() || again->host() != raw->host())
            std::abort();
    }
    auto target = platform::URLComponents::resolve(location, "https://id.example/a/b?x=1#top");
    if (!target)
        return 0;
    platform::queryParameters(*target);
    auto address = platform::URLComponents::parse(*target);
    if (!address)
        return 0;
    // The query's items as written give the address back byte for byte.
    const auto written = address->string();
    if (address->percentEncodedQuery()) {
        address->setPercentEncodedQueryItems(address->percentEncodedQueryItems());
        if (address->string() != written)
            std::abort();
    }
    // Parameters added after the query are read back last, as they were given.
    const platform::URLQueryItem added { "n", "a%2Fb" };
    address->appendPercentEncodedQueryItems({ added });
    auto again = platform::URLComponents::parse(address->string());
    if (!again || again->percentEncodedQueryItems().empty() || !(again->percentEncodedQueryItems().back() == added))
        std::abort();
    return 0;
}
