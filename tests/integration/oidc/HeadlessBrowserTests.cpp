/*
 * Exercises the headless web-authentication session against a scripted loopback HTTPS service.
 * Each test installs handlers on the service, starts a session through signIn, and compares the
 * callback address the session finishes with against an expected string. Chains of redirects end
 * in a Location on the "app" scheme whose query carries what the last request looked like. That
 * way, relative redirect resolution, form parsing and submission, cookie scoping and cancellation
 * each show up as one string. Handlers run on the server's threads, so state they share with the
 * test goes through a Mutex, atomics or the main queue.
 */
#include "devstack/server/testing/RunningService.h"
#include "devstack/server/testing/ScriptedService.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/ThreadWork.h"
#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/net/ParameterEncoding.h"
#include "platform/web/headless/HeadlessWebAuthenticationSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <vector>

using namespace platform;

namespace {

// The headless browser against scripted pages on loopback HTTPS. Every road
// ends in a redirect to "app:" that says what the last page saw.
class HeadlessBrowserTest : public ::testing::Test {
protected:
    // The callback address the session completed with, or its error.
    std::string signIn(const std::string& path, HeadlessWebAuthenticationSession::User user = { "kim", "pw" })
    {
        // Filled by the completion handler; an error becomes "error: " plus its description, so a
        // failure shows as a mismatching string rather than an exception.
        std::optional<std::string> outcome;
        HeadlessWebAuthenticationSession session(
            server.url(path), "app",
            [&](std::optional<std::string> callback, std::optional<WebAuthenticationSession::Error> error) {
                outcome = callback.value_or("error: " + (error ? error->description : std::string()));
            },
            std::move(user));
        EXPECT_TRUE(session.start());
        // Pumps the environment until the handler fires; on timeout the expectation fails and "no
        // outcome" also makes the caller's comparison fail.
        EXPECT_TRUE(env.runUntil([&] { return outcome.has_value(); }));
        return outcome.value_or("no outcome");
    }

    // Answers `path` with a redirect to the callback carrying `seen` of the request.
    void reportOn(
        const std::string& method, const std::string& path, std::function<std::string(const httplib::Request&)> seen)
    {
        // `seen` is copied into the handler because the handler outlives this call and runs on a
        // server thread.
        server->on(method, path, [seen](const httplib::Request& request, httplib::Response& response) {
            response.status = 302;
            // Escaping keeps the reported text from being read as part of the callback's own
            // query.
            response.set_header("Location", "app:/done?seen=" + percentEscape(seen(request)));
        });
    }

    // The path with its query, exactly as the request line carried it.
    static std::string target(const httplib::Request& request) { return request.target; }

    TestEnvironment env;
    devstack::testing::RunningService<devstack::testing::ScriptedService> server;
};

TEST_F(HeadlessBrowserTest, RelativeRedirectsResolveAgainstThePageAsABrowserDoes)
{
    struct Case {
        const char* location;
        const char* seen;
    };
    // The page is /a/b/c?x=1, so "../d" climbs from /a/b/ to /a/d, and "f?y=2" replaces the last
    // segment. "#frag" keeps the page's own path and query, because a fragment is never sent.
    const Case cases[] = {
        { "../d", "/a/d" },
        { "./e", "/a/b/e" },
        { "f?y=2", "/a/b/f?y=2" },
        { "#frag", "/a/b/c?x=1" },
        { "/a/b/../../d", "/d" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        // The first request to /a/b/c is redirected to the case's location, and any later one
        // reports its own target, which only the "#frag" case reaches. The flag is shared so that
        // every copy of the handler sees the same value.
        auto bounced = std::make_shared<std::atomic<bool>>(false);
        server->on("GET", "/a/b/c",
            [location = std::string(c.location), bounced](
                const httplib::Request& request, httplib::Response& response) {
                response.status = 302;
                response.set_header(
                    "Location", bounced->exchange(true) ? "app:/done?seen=" + percentEscape(request.target) : location);
            });
        // Every other resolved path reports its target, so a wrong resolution reaches a path with
        // no handler or reports a different string.
        for (const char* path : { "/a/d", "/a/b/e", "/a/b/f", "/d" })
            reportOn("GET", path, target);
        EXPECT_EQ(signIn("/a/b/c?x=1"), "app:/done?seen=" + percentEscape(c.seen));
    }
}

// The expected body lists fields in name order, not document order. The commented-out form is
// ignored, and the action resolves against /forms/login to /signin?step=1. Entities are decoded
// before encoding, so "&copy;" leaves as UTF-8 %C2%A9. The unchecked box, the disabled field and
// both buttons are left out, the checked box sends "on", and the text and password fields get the
// user's name and password.
TEST_F(HeadlessBrowserTest, FormsAreReadAsAParserReadsThem)
{
    // A commented-out form, a quoted ">", entities, unquoted and upper-case
    // markup, a relative action, and controls a browser would not submit.
    server->reply("GET", "/forms/login", 200,
        "<!DOCTYPE html><html><body>\n"
        "<!-- <form method=post action=/trap><input type=password name=old></form> -->\n"
        "<FORM METHOD=POST ACTION='../signin?step=1'>\n"
        "<input type=hidden name=note value='a > b'>\n"
        "<INPUT TYPE=hidden NAME=token VALUE=\"x&amp;y&#x2F;z&copy;\">\n"
        "<input type=text name=user>\n"
        "<input type=checkbox name=remember>\n"
        "<input type=checkbox name=terms checked>\n"
        "<input type=text name=off value=1 disabled>\n"
        "<input type=password name=secret>\n"
        "<button type=submit name=go>Sign in</button><input type=submit name=send value=Send>\n"
        "</FORM></body></html>\n",
        "text/html; charset=utf-8");
    // The body is written on a server thread and read on the test thread.
    Mutex mutex;
    std::string body;
    server->on("POST", "/signin", [&](const httplib::Request& request, httplib::Response& response) {
        MutexLock lock(mutex);
        body = request.target + " " + request.body;
        response.status = 303;
        response.set_header("Location", "app:/done");
    });
    // If the commented-out form were submitted, the callback would carry a "seen" query instead of
    // plain "app:/done".
    reportOn("POST", "/trap", target);

    EXPECT_EQ(signIn("/forms/login"), "app:/done");
    MutexLock lock(mutex);
    EXPECT_EQ(body, "/signin?step=1 note=a%20%3E%20b&secret=pw&terms=on&token=x%26y/z%C2%A9&user=kim");
}

TEST_F(HeadlessBrowserTest, CookiesKeepToTheirPathDomainAndLifetime)
{
    // Expected results: "kept" gets the default path "/" from /start, "scoped" goes only under
    // /inner, and both expiry forms delete their cookie at once. The foreign Domain is refused
    // because it does not match the host.
    server->on("GET", "/start", [](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Set-Cookie", "kept=1; Secure; HttpOnly");
        response.set_header("Set-Cookie", "scoped=2; Path=/inner");
        response.set_header("Set-Cookie", "expired=3; Max-Age=0");
        response.set_header("Set-Cookie", "past=4; Expires=Thu, 01 Jan 1970 00:00:01 GMT");
        response.set_header("Set-Cookie", "elsewhere=5; Domain=other.example");
        response.set_header("Location", "/inner/page");
    });
    Mutex mutex;
    std::string innerCookies;
    server->on("GET", "/inner/page", [&](const httplib::Request& request, httplib::Response& response) {
        MutexLock lock(mutex);
        innerCookies = request.get_header_value("Cookie");
        response.status = 302;
        response.set_header("Location", "/outer");
    });
    reportOn("GET", "/outer", [](const httplib::Request& request) { return request.get_header_value("Cookie"); });

    EXPECT_EQ(signIn("/start"), "app:/done?seen=" + percentEscape("kept=1"));
    MutexLock lock(mutex);
    // The cookie with the longer path comes first.
    EXPECT_EQ(innerCookies, "scoped=2; kept=1");
}

TEST_F(HeadlessBrowserTest, EverySessionStartsWithoutCookies)
{
    server->on("GET", "/start", [](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Set-Cookie", "session=1");
        response.set_header("Location", "/next");
    });
    reportOn("GET", "/next", [](const httplib::Request& request) { return request.get_header_value("Cookie"); });
    reportOn("GET", "/fresh", [](const httplib::Request& request) { return request.get_header_value("Cookie"); });
    EXPECT_EQ(signIn("/start"), "app:/done?seen=session%3D1");
    // The second sign-in is a new session, so the cookie set in the first is not sent and "seen"
    // is empty.
    EXPECT_EQ(signIn("/fresh"), "app:/done?seen=");
}

// Pages load on the transport's thread. A session cancelled, or destroyed,
// while a page is on its way hears nothing of that page when it arrives.
TEST_F(HeadlessBrowserTest, ASessionLeftWhileAPageLoadsHearsNothingOfIt)
{
    // The same scenario runs once with cancel() and once with the session destroyed.
    for (bool destroyed : { false, true }) {
        SCOPED_TRACE(destroyed ? "destroyed" : "cancelled");
        auto arrived = std::make_shared<bool>(false);
        std::promise<void> release;
        server->on("GET", "/slow",
            [arrived, answer = release.get_future().share()](const httplib::Request&, httplib::Response& response) {
                // The handler tells the main queue the request has reached it. It then blocks
                // until the test has left the session, so the page can only arrive afterwards.
                DispatchQueue::main().async([arrived] { *arrived = true; });
                answer.wait();
                response.status = 302;
                response.set_header("Location", "app:/done");
            });
        std::vector<std::string> outcomes;
        auto session = std::make_unique<HeadlessWebAuthenticationSession>(
            server.url("/slow"), "app",
            [&](std::optional<std::string> callback, std::optional<WebAuthenticationSession::Error> error) {
                outcomes.push_back(callback.value_or("error: " + (error ? error->description : std::string())));
            },
            HeadlessWebAuthenticationSession::User { "kim", "pw" });
        EXPECT_TRUE(session->start());
        EXPECT_TRUE(env.runUntil([&] { return *arrived; }));
        if (destroyed)
            session.reset();
        else
            session->cancel();
        // Only now does the response go back to the abandoned session.
        release.set_value();
        // Waits until the transport's work for the page is done, then drains whatever that work
        // posted to the main queue.
        EXPECT_TRUE(env.runUntil([] { return threadWorkOutstanding() == 0; }));
        env.runUntilIdle();
        // A cancelled session reports exactly one cancellation error and nothing about the page,
        // and a destroyed one reports nothing.
        EXPECT_EQ(outcomes,
            destroyed ? std::vector<std::string> {} : std::vector<std::string> { "error: The sign-in was cancelled." });
    }
}

} // namespace
