/*
 * Checks that a session's completion runs exactly once, on the main thread and never inside start,
 * whether no backend is set, the session is cancelled, the address is refused or the page cannot
 * load. The headless test restores an empty factory at its end, so later tests do not get its
 * backend.
 */
#include "platform/web/WebAuthenticationSession.h"
#include "platform/web/headless/HeadlessWebAuthenticationSession.h"

#include "platform/foundation/testing/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace platform;
using Code = WebAuthenticationSession::Error::Code;

namespace {

struct Outcome {
    int calls = 0;
    std::optional<std::string> callbackUrl;
    std::optional<WebAuthenticationSession::Error> error;

    // Captures this, so the Outcome must outlive every session that holds the recorder.
    WebAuthenticationSession::Completion recorder()
    {
        return [this](std::optional<std::string> url, std::optional<WebAuthenticationSession::Error> failure) {
            EXPECT_TRUE(scheduler().isMainThread());
            ++calls;
            callbackUrl = std::move(url);
            error = std::move(failure);
        };
    }
};

} // namespace

TEST(WebAuthenticationSession, WithoutABrowserStartingFailsOnTheMainQueue)
{
    TestEnvironment env;
    // An empty factory leaves no backend, so start fails with presentationContextNotProvided.
    WebAuthenticationSession::setFactory({});
    Outcome outcome;
    auto session = WebAuthenticationSession::make("https://login.example/authorize", "app", outcome.recorder());
    EXPECT_FALSE(session->start());
    EXPECT_EQ(outcome.calls, 0); // delivered later, never inside the call
    env.runUntilIdle();
    ASSERT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.error->code, Code::presentationContextNotProvided);
    // A cancel after completion must not call the completion again.
    session->cancel();
    env.runUntilIdle();
    EXPECT_EQ(outcome.calls, 1);
}

TEST(WebAuthenticationSession, HeadlessSessionCompletesOnceWhateverHappens)
{
    TestEnvironment env;
    WebAuthenticationSession::setFactory(HeadlessWebAuthenticationSession::factory({ "user", "secret" }));

    Outcome cancelled;
    auto session = WebAuthenticationSession::make("https://127.0.0.1:9/authorize", "app", cancelled.recorder());
    session->setPrefersEphemeralWebBrowserSession(true);
    EXPECT_TRUE(session->prefersEphemeralWebBrowserSession());
    // Cancelling before start completes the session, so start then refuses.
    session->cancel();
    EXPECT_FALSE(session->start());
    env.runUntilIdle();
    EXPECT_EQ(cancelled.calls, 1);
    EXPECT_EQ(cancelled.error->code, Code::canceledLogin);

    // The transport loads https alone: anything else is refused at start, not later as a failed page.
    for (const char* address : { "app:/not-a-page", "http://127.0.0.1:9/authorize", "HTTP://127.0.0.1:9/" }) {
        SCOPED_TRACE(address);
        Outcome refused;
        auto other = WebAuthenticationSession::make(address, "app", refused.recorder());
        EXPECT_FALSE(other->start());
        env.runUntilIdle();
        ASSERT_EQ(refused.calls, 1);
        EXPECT_EQ(refused.error->code, Code::presentationContextInvalid);
    }

    // Nothing listens on the discard port: the page cannot load.
    Outcome unreachable;
    auto third = WebAuthenticationSession::make("https://127.0.0.1:9/authorize", "app", unreachable.recorder());
    // A second start on a running session returns false.
    EXPECT_TRUE(third->start());
    EXPECT_FALSE(third->start());
    // Waits for the transport's failure, which arrives asynchronously.
    ASSERT_TRUE(env.runUntil([&] { return unreachable.calls > 0; }));
    EXPECT_EQ(unreachable.error->code, Code::canceledLogin);
    EXPECT_FALSE(unreachable.callbackUrl);
    // Restores the empty factory, so later tests do not sign in headlessly.
    WebAuthenticationSession::setFactory({});
}
