/*
 * Serves a token endpoint, token revocation and a set of backend JSON routes over HTTPS, all
 * answered from the employee directory in options_. exchange checks the client's Basic credentials
 * and a verified ID token, then issues a bearer token kept in tokens_. Every backend route is
 * registered through backend(), which applies any queued fault and then resolves the bearer token
 * to its holder before the handler runs. Server keys, installs, fee orders and the token lifetime
 * are shared across handlers under mutex_. Successful backend answers take replyEnvelope's shape
 * and errors take replyError's.
 */
#include "devstack/gateway/ApiGateway.h"

#include "devstack/payment/MerchantSignature.h"

#include "platform/net/JsonParsing.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <iomanip>
#include <set>
#include <sstream>
#include <variant>

namespace devstack {

namespace {

using nlohmann::json;

// Sized to 4 characters per started group of 3 bytes (5 bytes give 4 * (7 / 3) = 8). The length
// EVP_EncodeBlock returns then trims the string to what it wrote.
std::string base64(const std::string& bytes)
{
    std::string encoded(4 * ((bytes.size() + 2) / 3), '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    encoded.resize(static_cast<std::size_t>(length));
    return encoded;
}

// A missing parameter reads as empty text, so callers compare against an expected value without a
// separate presence test.
std::string param(const httplib::Request& request, const char* name)
{
    return request.has_param(name) ? request.get_param_value(name) : std::string();
}

std::optional<std::string> bearerToken(const httplib::Request& request)
{
    auto authorization = request.get_header_value("Authorization");
    const std::string scheme = "Bearer ";
    // The header must start with "Bearer " exactly, case included, and carry more after it.
    // "Bearer " alone gives no token rather than an empty one.
    if (authorization.size() <= scheme.size() || authorization.compare(0, scheme.size(), scheme) != 0)
        return std::nullopt;
    return authorization.substr(scheme.size());
}

// aud may be a single string or an array of them. Any other type, or no aud at all, fails.
bool audienceIncludes(const json& claims, const std::string& clientId)
{
    auto audience = claims.find("aud");
    if (audience == claims.end())
        return false;
    if (audience->is_string())
        return *audience == clientId;
    if (audience->is_array()) {
        for (const auto& entry : *audience) {
            if (entry == clientId)
                return true;
        }
    }
    return false;
}

// gmtime_r formats in UTC, so answers do not depend on the host's time zone.
std::string formatted(std::chrono::system_clock::time_point moment, const char* format)
{
    auto seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    std::ostringstream text;
    text << std::put_time(&utc, format);
    return text.str();
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The next search starts after the inserted text, so a replacement that itself contains `from`
    // is not replaced again.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A fee of 0 or more as the backend keeps it; nothing for a fee it keeps in
// another form (text, fractions), which cannot be charged.
std::optional<std::int64_t> chargeableCost(const json& fee)
{
    // value() gives null for a missing cost. Null, text and fractional numbers such as 12.5 are
    // all not integers and are refused.
    auto cost = fee.value("cost", json());
    // Unsigned numbers beyond the signed range would wrap when read.
    if (!cost.is_number_integer() || (cost.is_number_unsigned() && cost.get<std::uint64_t>() > INT64_MAX))
        return std::nullopt;
    auto value = cost.get<std::int64_t>();
    // A negative fee is refused like a text one, while 0 can be charged.
    return value < 0 ? std::nullopt : std::optional(value);
}

bool ownsCar(const BackendEmployee& employee, const json& carNumber)
{
    // Compared as JSON, so a car number sent as a number never matches a car stored with a string
    // number.
    return std::any_of(employee.cars.begin(), employee.cars.end(),
        [&](const json& car) { return car.value("carNumber", json()) == carNumber; });
}

// Why an order cannot be charged, with the status to answer.
struct OrderRefusal {
    // 400 for malformed or inconsistent rows, 403 for a month that is not among the employee's
    // fees.
    int status;
    std::string error;
    std::string description;
};

// The amount of an order: the total of the backend's own fees for the months
// the rows name, never what a row says it costs. Each row must name one of
// `employee`'s months that has a fee, at most once, and quote that fee as it
// is; the total must fit 64 bits.
std::variant<std::int64_t, OrderRefusal> orderAmount(
    const json& rows, const BackendEmployee& employee, const std::vector<json>& fees)
{
    // Rows are checked in order and the first failing row decides the refusal. The message names
    // it counting from 1, as in "Row 2 ...".
    std::int64_t amount = 0;
    std::set<std::size_t> ordered;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const auto& row = rows[index];
        auto which = "Row " + std::to_string(index + 1) + " ";
        if (!row.is_object())
            return OrderRefusal { 400, "invalid_request", which + "is not an object." };
        auto carNumber = row.value("carNumber", json());
        auto year = row.value("parkingYear", json());
        auto month = row.value("parkingMonth", json());
        auto found = fees.end();
        // The lookup runs only for a string car number the employee owns and integer year and
        // month. Otherwise found stays at end, and the row gets the same 403 as a month with no
        // fee.
        if (carNumber.is_string() && ownsCar(employee, carNumber) && year.is_number_integer()
            && month.is_number_integer()) {
            found = std::find_if(fees.begin(), fees.end(), [&](const json& fee) {
                return fee.value("carNumber", json()) == carNumber && fee.value("parkingYear", json()) == year
                    && fee.value("parkingMonth", json()) == month;
            });
        }
        if (found == fees.end())
            return OrderRefusal { 403, "forbidden", which + "is not a monthly fee of this employee." };
        // ordered holds indexes into fees, so two rows naming the same car, year and month land on
        // the same index, and the second row is refused.
        if (!ordered.insert(static_cast<std::size_t>(found - fees.begin())).second)
            return OrderRefusal { 400, "invalid_request", which + "orders a month that the order already holds." };
        auto cost = chargeableCost(*found);
        if (!cost)
            return OrderRefusal { 400, "invalid_request", which + "orders a fee that cannot be paid here." };
        // The user pays what they were shown, or nothing.
        if (row.value("cost", json()) != json(*cost))
            return OrderRefusal { 400, "invalid_request",
                which + "does not quote the month's fee; load the fees again." };
        // Checked addition: two fees near INT64_MAX would wrap, and the builtin reports that
        // instead. amount is not used after a refusal.
        if (__builtin_add_overflow(amount, *cost, &amount))
            return OrderRefusal { 400, "invalid_request", "The total does not fit the amount." };
    }
    return amount;
}

} // namespace

// Registered device keys seed serverKeys_ so get-key can answer them before any set-key.
// tokenLifetime_ starts from the options so setTokenLifetime can change it later.
ApiGateway::ApiGateway(Options options)
    : HttpsService("gateway")
    , options_(std::move(options))
    , tokenLifetime_(options_.tokenLifetime)
{
    for (const auto& employee : options_.directory.employees) {
        if (employee.registeredDeviceKey)
            serverKeys_[employee.email] = *employee.registeredDeviceKey;
    }
}

IdTokenVerifier ApiGateway::verifierFor(const IdentityProvider& provider)
{
    // The provider is captured by reference, so it must outlive every use of the returned
    // verifier.
    return [&provider](const std::string& idToken) { return provider.signer().verify(idToken); };
}

std::string ApiGateway::hostAndPort() const
{
    // Always the loopback address with the listening port.
    return "127.0.0.1:" + std::to_string(port());
}

void ApiGateway::setTokenLifetime(std::chrono::seconds lifetime)
{
    // Locked because exchange reads tokenLifetime_ from request handlers.
    platform::MutexLock lock(mutex_);
    tokenLifetime_ = lifetime;
}

std::optional<std::string> ApiGateway::serverKey(const std::string& email) const
{
    platform::MutexLock lock(mutex_);
    auto found = serverKeys_.find(email);
    return found == serverKeys_.end() ? std::nullopt : std::optional(found->second);
}

void ApiGateway::setServerKey(const std::string& email, std::string key)
{
    platform::MutexLock lock(mutex_);
    serverKeys_[email] = std::move(key);
}

std::optional<std::string> ApiGateway::installedVersion(const std::string& email) const
{
    platform::MutexLock lock(mutex_);
    auto found = installs_.find(email);
    return found == installs_.end() ? std::nullopt : std::optional(found->second);
}

std::vector<TakenFeeOrder> ApiGateway::feeOrders() const
{
    platform::MutexLock lock(mutex_);
    // Copied under the lock, so the caller can read the result while new orders are taken.
    return feeOrders_;
}

void ApiGateway::installRoutes(httplib::Server& server)
{
    // The two token endpoints apply faults themselves and need no bearer token; every other route
    // goes through backend().
    route(server, "POST", "/oauth2/v1/token", [this](const auto& request, auto& response) {
        if (!applyFault("/oauth2/v1/token", response))
            exchange(request, response);
    });
    route(server, "POST", "/oauth2/v1/revoketoken", [this](const auto& request, auto& response) {
        if (!applyFault("/oauth2/v1/revoketoken", response))
            revoke(request, response);
    });
    // handle adapts a two-argument member handler to BackendHandler by dropping the holder, while
    // forHolder passes the holder on.
    auto handle = [this](auto method) {
        return [this, method](
                   const auto& request, auto& response, const std::string&) { (this->*method)(request, response); };
    };
    // The calls answered for the token's own employee.
    auto forHolder = [this](auto method) {
        return [this, method](const auto& request, auto& response, const std::string& holder) {
            (this->*method)(request, response, holder);
        };
    };
    backend(server, "GET", "/back/hr/employee/login-user-info", handle(&ApiGateway::employeeRecord));
    backend(server, "POST", "/back/auth/mobileid/confirm-install", handle(&ApiGateway::confirmInstall));
    backend(server, "POST", "/back/auth/mobileid/get-key", handle(&ApiGateway::getKey));
    backend(server, "POST", "/back/auth/mobileid/set-key", handle(&ApiGateway::setKey));
    backend(server, "GET", "/back/hr/notice/list", handle(&ApiGateway::notices));
    backend(server, "GET", "/back/parking/parking/find-by-employee-number", forHolder(&ApiGateway::parkingCars));
    backend(server, "GET", "/back/parking/cost/find", forHolder(&ApiGateway::parkingFees));
    backend(server, "POST", "/back/parking/cost/order-mobile", forHolder(&ApiGateway::feeOrder));
    backend(server, "GET", "/back/common/file/download", handle(&ApiGateway::photo));
}

void ApiGateway::backend(httplib::Server& server, const char* method, const std::string& path, BackendHandler handler)
{
    // basePath is prefixed here, so faults for backend routes are keyed by the full path, while
    // the token routes use their bare paths.
    auto fullPath = std::string(basePath) + path;
    auto guarded
        = [this, fullPath, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
              if (applyFault(fullPath, response))
                  return;
              // Looked up once and handed on: a second look could find the
              // token expired since, and answer 403 where 401 is due.
              auto token = bearerToken(request);
              auto holder = token ? tokens_.holderOf(*token, options_.now()) : std::nullopt;
              // A missing, malformed, unknown, revoked or expired token all get the same 401.
              if (!holder)
                  return replyError(
                      response, 401, "invalid_token", "The access token is missing, unknown, revoked or expired.");
              handler(request, response, *holder);
          };
    route(server, method, fullPath, std::move(guarded));
}

bool ApiGateway::applyFault(const std::string& path, httplib::Response& response)
{
    // When a fault is queued for this path, it replaces the normal answer. Any delay is served
    // first, then the fault's status with its body or a small JSON error that names the status.
    auto fault = faults_.take(path);
    if (!fault)
        return false;
    if (fault->delaySeconds > 0)
        holdWhileRunning(fault->delaySeconds);
    response.status = fault->status;
    response.set_content(
        fault->body.value_or(json { { "error", "fault" }, { "status", fault->status } }.dump()), fault->contentType);
    return true;
}

void ApiGateway::exchange(const httplib::Request& request, httplib::Response& response)
{
    // The expected credential uses the client id as both user and password: client id "c" expects
    // "Basic " followed by base64 of "c:c", compared exactly.
    if (request.get_header_value("Authorization") != "Basic " + base64(options_.clientId + ":" + options_.clientId))
        return replyError(response, 401, "invalid_client", "Client authentication failed.");
    if (param(request, "grant_type") != "okta_id_token")
        return replyError(response, 400, "unsupported_grant_type", "The grant type is not supported.");
    // With no verifier configured, every ID token is refused as invalid_grant.
    auto claims = options_.verifyIdToken ? options_.verifyIdToken(param(request, "okta_id_token")) : std::nullopt;
    if (!claims || !audienceIncludes(*claims, options_.clientId))
        return replyError(response, 400, "invalid_grant", "The ID token was not issued for this client.");
    auto now = options_.now();
    // A missing or non-integer exp becomes 0, which is always in the past, so the token is refused
    // as expired.
    auto expiry = claims->value("exp", json()).is_number_integer() ? claims->value("exp", std::int64_t { 0 }) : 0;
    // Compared in seconds: a far "exp" does not fit the clock's nanoseconds.
    if (expiry <= std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count())
        return replyError(response, 400, "invalid_grant", "The ID token has expired.");
    auto email = claims->value("email", json());
    if (!email.is_string() || email.get<std::string>().empty())
        return replyError(response, 400, "invalid_grant", "The ID token carries no e-mail address.");

    // The lifetime is read once under the lock and used both for the expiry handed to tokens_ and
    // for expires_in, so the two agree.
    std::chrono::seconds lifetime;
    {
        platform::MutexLock lock(mutex_);
        lifetime = tokenLifetime_;
    }
    auto token = tokens_.issue(email.get<std::string>(), now + lifetime);
    // issued_at is the issue time in milliseconds since the epoch, sent as text.
    json answer { { "token_type", "Bearer" }, { "access_token", token }, { "expires_in", lifetime.count() },
        { "issued_at",
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count()) } };
    replyJson(response, 200, answer.dump());
}

void ApiGateway::revoke(const httplib::Request& request, httplib::Response& response)
{
    // Revocation checks only the client_id parameter and takes the token to revoke from the
    // Authorization header.
    if (param(request, "client_id") != options_.clientId)
        return replyError(response, 401, "invalid_client", "Client authentication failed.");
    if (param(request, "grant_type") != "revoke_token")
        return replyError(response, 400, "unsupported_grant_type", "The grant type is not supported.");
    auto token = bearerToken(request);
    if (!token)
        return replyError(response, 400, "invalid_request", "The token to revoke is missing.");
    // Unknown tokens are answered the same way, so the answer tells nothing.
    tokens_.revoke(*token);
    replyJson(response, 200, json { { "status", "revoked" } }.dump());
}

void ApiGateway::replyEnvelope(httplib::Response& response, json content) const
{
    // contentCnt is the number of content elements, read before content is moved into the
    // envelope.
    auto count = content.size();
    json envelope { { "time", formatted(options_.now(), "%Y-%m-%dT%H:%M:%SZ") }, { "resultMessage", "SUCCESS" },
        { "statusCode", "200" }, { "message", "" }, { "contentCnt", count }, { "paging", nullptr },
        { "content", std::move(content) } };
    replyJson(response, 200, envelope.dump());
}

void ApiGateway::replyError(
    httplib::Response& response, int status, const std::string& error, const std::string& description)
{
    replyJson(response, status, json { { "error", error }, { "error_description", description } }.dump());
}

json ApiGateway::withGatewayAddress(const json& value) const
{
    // Serializes the value, puts the gateway's base URL in place of every "{gateway}" and parses
    // the result, so addresses in strings at any depth point at this server.
    auto text = value.dump();
    replaceAll(text, "{gateway}", baseUrl());
    return json::parse(text);
}

const BackendEmployee* ApiGateway::employeeForUserToken(
    const httplib::Request& request, httplib::Response& response) const
{
    // On failure the 403 is already written, and callers only return.
    auto* employee = options_.directory.byUserToken(request.get_header_value("User-Token"));
    if (!employee)
        replyError(response, 403, "forbidden", "The user token is not known.");
    return employee;
}

const BackendEmployee* ApiGateway::bearerEmployee(
    httplib::Response& response, const std::string& holder, const std::string& employeeNumber) const
{
    auto* employee = options_.directory.byEmail(holder);
    // The employee number asked for must be the token holder's own. A holder missing from the
    // directory is refused the same way.
    if (!employee || employee->employeeNumber != employeeNumber) {
        replyError(response, 403, "forbidden", "Only the signed-in employee's own records are answered.");
        return nullptr;
    }
    return employee;
}

void ApiGateway::employeeRecord(const httplib::Request& request, httplib::Response& response)
{
    // The identity comes from the login-token header, checked by the ID token verifier; the bearer
    // check in backend() has already passed.
    auto claims
        = options_.verifyIdToken ? options_.verifyIdToken(request.get_header_value("login-token")) : std::nullopt;
    if (!claims || !claims->value("email", json()).is_string())
        return replyError(response, 401, "invalid_login_token", "The login token is missing or not valid.");
    auto* employee = options_.directory.byEmail(claims->value("email", std::string()));
    if (!employee)
        return replyError(response, 403, "forbidden", "No employee record for this user.");
    // Nested employees get their record wrapped under employeeLoginInfo. Either way, userToken is
    // added at the top level.
    json item = employee->nested ? json { { "employeeLoginInfo", employee->employeeLoginInfo } }
                                 : employee->employeeLoginInfo;
    item["userToken"] = employee->userToken;
    replyEnvelope(response, json::array({ withGatewayAddress(item) }));
}

void ApiGateway::confirmInstall(const httplib::Request& request, httplib::Response& response)
{
    auto email = param(request, "email");
    auto version = param(request, "version");
    if (email.empty() || version.empty())
        return replyError(response, 400, "invalid_request", "email and version are required.");
    // maxVersionBytes caps what installs_ keeps for each e-mail.
    if (version.size() > maxVersionBytes)
        return replyError(response, 400, "invalid_request", "The version is too long.");
    // An unknown e-mail is still answered OK, but nothing is stored.
    if (options_.directory.byEmail(email)) {
        platform::MutexLock lock(mutex_);
        installs_[email] = version;
    }
    replyEnvelope(response, json::array({ "OK" }));
}

void ApiGateway::getKey(const httplib::Request& request, httplib::Response& response)
{
    auto* employee = employeeForUserToken(request, response);
    if (!employee)
        return;
    auto key = serverKey(employee->email);
    // With no key the content is an empty array, not an error.
    replyEnvelope(response, key ? json::array({ *key }) : json::array());
}

void ApiGateway::setKey(const httplib::Request& request, httplib::Response& response)
{
    auto* employee = employeeForUserToken(request, response);
    if (!employee)
        return;
    // has_param tells an absent refreshToken from an empty one, and an empty one is stored.
    if (!request.has_param("refreshToken"))
        return replyError(response, 400, "invalid_request", "refreshToken is required.");
    setServerKey(employee->email, request.get_param_value("refreshToken"));
    replyEnvelope(response, json::array({ "OK" }));
}

void ApiGateway::notices(const httplib::Request& request, httplib::Response& response)
{
    // Only type MOBILE lists the notices; any other or missing type answers an empty list.
    replyEnvelope(response, param(request, "type") == "MOBILE" ? json(options_.directory.notices) : json::array());
}

void ApiGateway::parkingCars(const httplib::Request& request, httplib::Response& response, const std::string& holder)
{
    auto* employee = bearerEmployee(response, holder, param(request, "employeeNumber"));
    if (employee)
        replyEnvelope(response, json(employee->cars));
}

void ApiGateway::parkingFees(const httplib::Request& request, httplib::Response& response, const std::string& holder)
{
    auto* employee = bearerEmployee(response, holder, param(request, "employeeNumber"));
    if (!employee)
        return;
    auto lot = param(request, "parkingLotCode");
    json rows = json::array();
    // Rows follow the employee's car order, then directory order within each car. An empty lot or
    // "ALL" takes every lot.
    for (const auto& car : employee->cars) {
        for (const auto& fee : options_.directory.fees) {
            if (fee["carNumber"] == car["carNumber"] && (lot.empty() || lot == "ALL" || fee["parkingLotCode"] == lot))
                rows.push_back(fee);
        }
    }
    replyEnvelope(response, rows);
}

void ApiGateway::feeOrder(const httplib::Request& request, httplib::Response& response, const std::string& holder)
{
    auto order = platform::parseJsonOrDiscarded(request.body);
    // The body must be a JSON object with a text employeeNumber and a non-empty costDataList array
    // before the holder check can run.
    if (!order.is_object() || !order.value("employeeNumber", json()).is_string()
        || !order.value("costDataList", json()).is_array() || order["costDataList"].empty())
        return replyError(
            response, 400, "invalid_request", "employeeNumber and a non-empty costDataList are required.");
    auto* employee = bearerEmployee(response, holder, order["employeeNumber"].get<std::string>());
    if (!employee)
        return;
    // The amount comes only from the directory's fees, never from numbers in the order; a refusal
    // carries its own status.
    auto total = orderAmount(order["costDataList"], *employee, options_.directory.fees);
    if (auto* refusal = std::get_if<OrderRefusal>(&total))
        return replyError(response, refusal->status, refusal->error, refusal->description);
    auto amount = std::get<std::int64_t>(total);
    // Held to the end, so the sequence number, the kept orders and the reply stay in step when
    // orders arrive at once.
    platform::MutexLock lock(mutex_);
    auto sequence = ++feeOrdersTaken_;
    auto now = options_.now();
    auto ediDate = formatted(now, "%Y%m%d%H%M%S");
    const std::string mid = "brantwk01m";
    // moid is "PK", the 14-digit ediDate and the sequence number, so two orders in the same second
    // still differ.
    auto moid = "PK" + ediDate + std::to_string(sequence);
    // Signed as the payment gateway checks the form it is given.
    auto encryptData = paymentEncryptData({ std::to_string(amount), moid, mid, ediDate });
    json form { { "amt", amount }, { "moid", moid }, { "mid", mid },
        { "buyerName", employee->employeeLoginInfo.value("name", "") },
        { "buyerTel", employee->employeeLoginInfo.value("phoneNum", "") }, { "buyerEmail", employee->email },
        { "vbankExpDate", formatted(now + std::chrono::hours(24), "%Y%m%d") }, { "encryptData", encryptData },
        { "goodsCl", "1" }, { "ediDate", ediDate } };
    // At most keptFeeOrders are kept. At the limit the oldest is dropped before the new one is
    // added.
    if (feeOrders_.size() == keptFeeOrders)
        feeOrders_.erase(feeOrders_.begin());
    feeOrders_.push_back({ order, form });
    replyEnvelope(response, json::array({ form }));
}

void ApiGateway::photo(const httplib::Request& request, httplib::Response& response)
{
    // Files are looked up by id in the directory and sent as image/jpeg whatever their bytes; an
    // unknown id gets 404.
    auto found = options_.directory.photos.find(param(request, "id"));
    if (found == options_.directory.photos.end())
        return replyError(response, 404, "not_found", "No such file.");
    response.status = 200;
    response.set_content(found->second, "image/jpeg");
}

} // namespace devstack
