#pragma once

#include "devstack/gateway/BackendDirectory.h"
#include "devstack/gateway/EndpointFaults.h"
#include "devstack/gateway/GatewayTokenStore.h"
#include "devstack/identity/IdentityProvider.h"
#include "devstack/server/HttpsService.h"
#include "platform/foundation/Mutex.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace devstack {

// The claims of an ID token that the identity provider issued (signature
// checked); nothing for any other text.
using IdTokenVerifier = std::function<std::optional<nlohmann::json>(const std::string& idToken)>;

// A fee order the backend took: the order's body and the payment form it answered with.
struct TakenFeeOrder {
    nlohmann::json order;
    nlohmann::json form;
};

struct ApiGatewayOptions {
    // The application's client identifier: its Basic credential is this
    // identifier on both sides of the colon, and ID tokens must be issued to it.
    std::string clientId = identityDefaultClientId;
    std::chrono::seconds tokenLifetime { 3600 };
    // The gateway's "now", for token lifetimes and ID-token expiry. Tests hand
    // it the application's virtual clock.
    std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
    IdTokenVerifier verifyIdToken;
    BackendDirectory directory = BackendDirectory::seeded();
};

// The company's API gateway with the backend behind it, in one local HTTPS
// service: the ID-token exchange ("/oauth2/v1/token"), token revocation
// ("/oauth2/v1/revoketoken"), and under "/etc-tolven-pub" the employee
// record, install report, device key, notices, parking cars and fees, the fee
// order and the photo download, each behind a Bearer check (unknown, revoked
// or expired tokens get 401). Parking cars, fees and orders are answered for
// the token's own employee only, and an order is charged at the backend's own
// fees. Tests can switch on a failure per endpoint.
class ApiGateway final : public HttpsService {
public:
    using Options = ApiGatewayOptions;
    static constexpr const char* basePath = "/etc-tolven-pub";

    explicit ApiGateway(Options options);

    // Accepts the ID tokens that `provider` signed.
    static IdTokenVerifier verifierFor(const IdentityProvider& provider);

    // "host:port", the value for the application's gateway host setting.
    std::string hostAndPort() const;

    void setTokenLifetime(std::chrono::seconds lifetime);
    EndpointFaults& faults() { return faults_; }
    GatewayTokenStore& tokens() { return tokens_; }

    std::optional<std::string> serverKey(const std::string& email) const;
    void setServerKey(const std::string& email, std::string key);
    // The last version each employee's e-mail reported; a report for an
    // e-mail with no employee record is answered and not kept, and one with a
    // version longer than maxVersionBytes is refused.
    std::optional<std::string> installedVersion(const std::string& email) const;
    static constexpr std::size_t maxVersionBytes = 64;
    // The newest fee orders taken, at most keptFeeOrders of them (an order may
    // be 64 KB of JSON: a long-running devstack would otherwise keep them all),
    // oldest first.
    std::vector<TakenFeeOrder> feeOrders() const;
    static constexpr std::size_t keptFeeOrders = 100;

protected:
    void installRoutes(httplib::Server& server) override;

private:
    // A backend call's handler, given the e-mail of the access token's holder.
    using BackendHandler = std::function<void(const httplib::Request&, httplib::Response&, const std::string& holder)>;

    // Applies a switched-on fault, then the Bearer check, then `handler`
    // with the holder that check found.
    void backend(httplib::Server& server, const char* method, const std::string& path, BackendHandler handler);
    bool applyFault(const std::string& path, httplib::Response& response);

    void exchange(const httplib::Request& request, httplib::Response& response);
    void revoke(const httplib::Request& request, httplib::Response& response);
    void employeeRecord(const httplib::Request& request, httplib::Response& response);
    void confirmInstall(const httplib::Request& request, httplib::Response& response);
    void getKey(const httplib::Request& request, httplib::Response& response);
    void setKey(const httplib::Request& request, httplib::Response& response);
    void notices(const httplib::Request& request, httplib::Response& response);
    void parkingCars(const httplib::Request& request, httplib::Response& response, const std::string& holder);
    void parkingFees(const httplib::Request& request, httplib::Response& response, const std::string& holder);
    void feeOrder(const httplib::Request& request, httplib::Response& response, const std::string& holder);
    void photo(const httplib::Request& request, httplib::Response& response);

    const BackendEmployee* employeeForUserToken(const httplib::Request& request, httplib::Response& response) const;
    // The employee of the access token's holder, when their number is
    // `employeeNumber`; otherwise answers 403 and gives nothing.
    const BackendEmployee* bearerEmployee(
        httplib::Response& response, const std::string& holder, const std::string& employeeNumber) const;
    nlohmann::json withGatewayAddress(const nlohmann::json& value) const;
    void replyEnvelope(httplib::Response& response, nlohmann::json content) const;
    static void replyError(
        httplib::Response& response, int status, const std::string& error, const std::string& description);

    const Options options_;
    EndpointFaults faults_;
    GatewayTokenStore tokens_;
    mutable platform::Mutex mutex_;
    std::chrono::seconds tokenLifetime_ GUARDED_BY(mutex_);
    std::map<std::string, std::string> serverKeys_ GUARDED_BY(mutex_);
    std::map<std::string, std::string> installs_ GUARDED_BY(mutex_);
    std::vector<TakenFeeOrder> feeOrders_ GUARDED_BY(mutex_);
    std::size_t feeOrdersTaken_ GUARDED_BY(mutex_) = 0;
};

} // namespace devstack
