/*
 * Turns a payment return address into a PayCallback and posts it on the default notification
 * center under the router's notification name. The scheme and host are checked first. Each field
 * is then read from the first of its query-name aliases that carries a value. An optional state
 * parameter is compared with the one stored in user defaults, and a mismatch posts an internal
 * failure instead of the callback.
 */
#include "TOLVEN/home/PayCallbackRouter.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URLComponents.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <initializer_list>

namespace tolven {

namespace {

using platform::URLQueryItem;

// The value of the first item named `name`; absent when there is none or it has no value.
std::optional<std::string> firstValue(const std::vector<URLQueryItem>& items, std::string_view name)
{
    auto item = std::find_if(
        items.begin(), items.end(), [&](const URLQueryItem& candidate) { return candidate.name == name; });
    return item == items.end() ? std::nullopt : item->value;
}

// The first of `names` whose first item has a value gives the field.
std::optional<std::string> field(const std::vector<URLQueryItem>& items, std::initializer_list<std::string_view> names)
{
    // Example: for "?result=&status=OK", the first "result" item has no value, so "status" gives
    // "OK".
    for (auto name : names)
        if (auto value = firstValue(items, name))
            return value;
    return std::nullopt;
}

std::string asciiLowercase(std::string text)
{
    // Only A to Z change. The unsigned char keeps bytes above 127 from turning negative, and they
    // pass through untouched.
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; });
    return text;
}

void post(PayCallback callback)
{
    platform::NotificationCenter::defaultCenter().post(
        { PayCallbackRouter::notificationName, {}, std::move(callback) });
}

} // namespace

PayCallbackRouter& PayCallbackRouter::shared()
{
    static auto* router = new PayCallbackRouter();
    return *router;
}

bool PayCallbackRouter::handleCallbackURL(std::string_view url)
{
    auto components = platform::URLComponents::parse(url);
    if (!components || asciiLowercase(components->scheme()) != allowedScheme)
        return false;
    // An address with no host passes; a host outside the allowed set is refused.
    if (const auto& host = components->host(); host && !allowedHosts.contains(*host))
        return false;

    auto items = components->queryItems();
    PayCallback callback;
    callback.status
        = PayCallback::statusFromRawValue(asciiLowercase(field(items, { "result", "status" }).value_or("")));
    callback.orderId = field(items, { "orderId", "merchant_uid", "oid" });
    callback.transactionId = field(items, { "tid", "txId", "transactionId" });
    callback.resultCode = field(items, { "code", "resultCode" });
    callback.message = field(items, { "msg", "message" });
    callback.rawURL = std::string(url);

    // The check runs only when both the address and user defaults carry a state. It returns true
    // because the address belonged to the router, even when the callback itself is dropped.
    if (auto state = firstValue(items, "state")) {
        auto expected = platform::UserDefaults::standard().stringForKey(stateKey);
        if (expected && *expected != *state) {
            postInternalFailure(PayCallback::Status::fail, "Invalid state");
            return true;
        }
    }
    post(std::move(callback));
    return true;
}

void PayCallbackRouter::postInternalFailure(PayCallback::Status status, std::string message)
{
    PayCallback callback;
    callback.status = status;
    callback.message = std::move(message);
    callback.rawURL = internalAddress;
    post(std::move(callback));
}

} // namespace tolven
