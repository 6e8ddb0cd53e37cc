#pragma once

#include <string>

namespace tolven {

// Where the application finds the company's API gateway and identity
// provider, its own web host and the card payment gateway's hosts. All come
// from the application's Info.plist, so that a local stand-in can take their
// place; each is a host name, optionally with a port.
struct GatewayConfiguration {
    static constexpr const char* gatewayHostKey = "TolvenGatewayHost";
    static constexpr const char* identityHostKey = "TolvenIdentityHost";
    static constexpr const char* webHostKey = "TolvenWebHost";
    static constexpr const char* paymentReturnHostKey = "TolvenPaymentReturnHost";
    static constexpr const char* paymentScriptHostKey = "TolvenPaymentScriptHost";

    // "https://" + the gateway's host.
    static std::string gatewayAddress();
    // "https://" + the identity provider's host.
    static std::string identityAddress();
    // The application's own web host (the payment page's stop address lives there).
    static std::string webHost();
    // The merchant's page that the payment gateway sends the browser back to.
    static std::string paymentReturnHost();
    // Where the payment gateway's script is loaded from.
    static std::string paymentScriptHost();
};

} // namespace tolven
