/*
 * Tests how PayCallbackRouter handles payment callback URLs through the default
 * NotificationCenter. The fixture observes PayCallbackRouter::notificationName and keeps each
 * posted PayCallback. Each case sets or clears the stored state under stateKey, calls
 * handleCallbackURL, and compares the return value and the single posted callback with its
 * expectation. A rejected URL must post nothing.
 */
#include "TOLVEN/home/PayCallbackRouter.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TestEnvironment.h"

#include <gtest/gtest.h>

using tolven::PayCallback;
using tolven::PayCallbackRouter;
using Status = PayCallback::Status;

namespace {

// Fields left out default to an unknown status, absent values and an empty rawURL, which the check
// reads as the case's own URL.
struct Expected {
    bool accepted;
    Status status = Status::unknown;
    std::optional<std::string> orderId = std::nullopt;
    std::optional<std::string> transactionId = std::nullopt;
    std::optional<std::string> resultCode = std::nullopt;
    std::optional<std::string> message = std::nullopt;
    std::string rawURL = "";
};

struct Case {
    const char* url;
    std::optional<std::string> storedState;
    Expected expected;
};

struct PayCallbackRouterTest : ::testing::Test {
    PayCallbackRouterTest()
    {
        observer = platform::NotificationCenter::defaultCenter().addObserver(
            PayCallbackRouter::notificationName, [this](const platform::Notification& notification) {
                EXPECT_TRUE(notification.userInfo.empty());
                // std::any_cast throws if the object is not a PayCallback, which fails the test.
                posted.push_back(std::any_cast<PayCallback>(notification.object));
            });
    }
    // Removing the observer keeps later notifications from reaching a destroyed fixture.
    ~PayCallbackRouterTest() override { platform::NotificationCenter::defaultCenter().removeObserver(observer); }

    platform::TestEnvironment env;
    platform::NotificationCenter::Token observer;
    std::vector<PayCallback> posted;
};

} // namespace

TEST_F(PayCallbackRouterTest, AcceptsOnlyItsSchemeAndHostsAndReadsTheFirstItemOfEachName)
{
    const std::string hangul = "결제 완료";
    // Read from the table: the scheme matches in any letter case, a host must match in its exact
    // case, and a missing or empty host passes. Only the first item of a name counts. One without
    // "=" makes that name absent, so the next name is tried, while "=" with nothing gives an empty
    // value that ends the search. orderId beats merchant_uid and oid, tid beats txId, txId beats
    // transactionId, code beats resultCode, and msg beats message. Values are percent-decoded, but
    // "+" stays as it is.
    const Case cases[] = {
        { "tolven://pay-callback?status=SUCCESS&oid=7", {}, { true, Status::success, "7" } },
        { "TOLVEN://result?result=cancel", {}, { true, Status::cancel } },
        { "Tolven://payment?result=fail&code=E1&resultCode=E2", {}, { true, Status::fail, {}, {}, "E1" } },
        { "tolven://Result?result=success", {}, { false } },
        { "tolven:?result=success", {}, { true, Status::success } },
        { "tolven:///any/path?result=success", {}, { true, Status::success } },
        { "tolvenapp://main", {}, { false } },
        { "https://payment?result=success", {}, { false } },
        { "not an address", {}, { false } },
        { "tolven://payment?result&status=fail", {}, { true, Status::fail } },
        { "tolven://payment?result=&status=fail", {}, { true, Status::unknown } },
        { "tolven://payment?orderId&orderId=5&merchant_uid=9", {}, { true, Status::unknown, "9" } },
        { "tolven://payment?oid=3&merchant_uid=2&orderId=1", {}, { true, Status::unknown, "1" } },
        { "tolven://payment?tid=&txId=8", {}, { true, Status::unknown, {}, "" } },
        { "tolven://payment?transactionId=t3&txId=t2", {}, { true, Status::unknown, {}, "t2" } },
        { "tolven://payment?status=Done", {}, { true, Status::unknown } },
        { "tolven://payment?msg=%EA%B2%B0%EC%A0%9C%20%EC%99%84%EB%A3%8C&message=x", {},
            { true, Status::unknown, {}, {}, {}, hangul } },
        { "tolven://payment?message=a+b", {}, { true, Status::unknown, {}, {}, {}, "a+b" } },
        { "tolven://payment?state=abc&result=success", {}, { true, Status::success } },
        { "tolven://payment?state=abc&result=success", "abc", { true, Status::success } },
        { "tolven://payment?state&result=success", "abc", { true, Status::success } },
        { "tolven://payment?state=abc&result=success&oid=4", "xyz",
            { true, Status::fail, {}, {}, {}, "Invalid state", "tolven://internal" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The state is set or removed and posted is cleared for every case, so no case inherits
        // the last one's state or notifications.
        if (c.storedState)
            platform::UserDefaults::standard().setString(PayCallbackRouter::stateKey, *c.storedState);
        else
            platform::UserDefaults::standard().removeObject(PayCallbackRouter::stateKey);
        posted.clear();

        EXPECT_EQ(PayCallbackRouter::shared().handleCallbackURL(c.url), c.expected.accepted);
        if (!c.expected.accepted) {
            EXPECT_TRUE(posted.empty());
            continue;
        }
        ASSERT_EQ(posted.size(), 1u);
        const auto& callback = posted[0];
        EXPECT_EQ(callback.status, c.expected.status);
        EXPECT_EQ(callback.orderId, c.expected.orderId);
        EXPECT_EQ(callback.transactionId, c.expected.transactionId);
        EXPECT_EQ(callback.resultCode, c.expected.resultCode);
        EXPECT_EQ(callback.message, c.expected.message);
        // An empty expected rawURL means the case's own URL. Only the state-mismatch case expects
        // a fixed internal URL, and it also drops the URL's oid and reports a fail with "Invalid
        // state".
        EXPECT_EQ(callback.rawURL, c.expected.rawURL.empty() ? std::string(c.url) : c.expected.rawURL);
    }
}

TEST(PayCallbackStatus, IsMadeOnlyFromItsExactRawText)
{
    EXPECT_EQ(PayCallback::statusFromRawValue("success"), Status::success);
    EXPECT_EQ(PayCallback::statusFromRawValue("cancel"), Status::cancel);
    // Only the exact lowercase text maps to a status; a capitalised or empty text is unknown, even
    // though the router reads "SUCCESS" as success.
    EXPECT_EQ(PayCallback::statusFromRawValue("Success"), Status::unknown);
    EXPECT_EQ(PayCallback::statusFromRawValue(""), Status::unknown);
    EXPECT_EQ(PayCallback::rawValue(Status::fail), "fail");
}
