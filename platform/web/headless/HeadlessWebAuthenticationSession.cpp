/*
 * Drives a headless sign-in as a chain of asynchronous page loads. The session owns a shared
 * Navigation, and each transport callback holds its own reference to it, so the Navigation
 * outlives the session while an answer is in flight. The Navigation reaches the session only
 * through `owner`, under its mutex. Start sets `owner`; finish, cancel and the destructor clear
 * it, so a late page answer after cancel or destruction does nothing. Each page answer either
 * sends the next request, completes with the callback address, or fails.
 */
#include "platform/web/headless/HeadlessWebAuthenticationSession.h"

#include "platform/foundation/Mutex.h"
#include "platform/foundation/URLComponents.h"
#include "platform/net/HttpHeaderList.h"
#include "platform/net/ParameterEncoding.h"
#include "platform/net/Transport.h"
#include "platform/net/TransportSecurity.h"
#include "platform/web/headless/SignInForm.h"

#include <memory>
#include <utility>

namespace platform {

namespace {

// Caps the requests of one sign-in: load fails on its 21st call, so at most 20 pages are
// requested.
constexpr int maximumPageLoads = 20;
constexpr auto pageTimeout = std::chrono::seconds(30);

// The scheme of `url`, or nullopt when URLComponents cannot parse it.
std::optional<std::string> schemeOf(std::string_view url)
{
    auto components = URLComponents::parse(url);
    if (!components)
        return std::nullopt;
    return components->scheme();
}

HttpRequest pageRequest(std::string address)
{
    HttpRequest request;
    request.url = std::move(address);
    return request;
}

} // namespace

struct HeadlessWebAuthenticationSession::Navigation {
    std::string startUrl;
    std::string callbackScheme;
    User user;
    // transport is declared before cookies, so it is already set when cookies' initializer calls
    // makeCookieStorage; a storage made per Navigation keeps each session's cookies apart and
    // drops them with it.
    std::shared_ptr<Transport> transport = sharedTransport();
    std::shared_ptr<HttpCookieStorage> cookies = transport->makeCookieStorage();

    Mutex mutex;
    // Null before start and after the sign-in ends, is cancelled or its session is destroyed; each
    // answer checks it through isActive before acting.
    HeadlessWebAuthenticationSession* owner GUARDED_BY(mutex) = nullptr;

    // Touched by one page load at a time: each is sent from the answer to the one before.
    int loads = 0;
    bool submittedCredentials = false;

    // Clearing owner under the same lock that guards the call turns a second finish, or a racing
    // cancel, into a no-op.
    void finish(std::optional<std::string> callbackUrl, std::optional<Error> error)
    {
        MutexLock lock(mutex);
        if (owner)
            owner->complete(std::move(callbackUrl), std::move(error));
        owner = nullptr;
    }

    void fail(std::string why) { finish(std::nullopt, Error { Error::Code::canceledLogin, std::move(why) }); }

    bool isActive()
    {
        MutexLock lock(mutex);
        return owner != nullptr;
    }

    // One page load, without following redirects: a browser that must notice
    // the redirect to the application's scheme cannot let its HTTP stack
    // follow it. The answer is read on the transport's thread.
    static void load(const std::shared_ptr<Navigation>& self, HttpRequest request)
    {
        if (!self->isActive())
            return;
        // Post-increment: the check sees the count of loads already sent, e.g. 20 after twenty
        // sends, and only then fails.
        if (self->loads++ == maximumPageLoads) {
            self->fail("The sign-in pages redirected too often.");
            return;
        }
        // Redirects come back to pageLoaded as 3xx answers; the per-session cookie storage carries
        // cookies set by one page to the next.
        request.followsRedirects = false;
        request.cookieStorage = self->cookies;
        request.timeout = pageTimeout;
        // Copied before request is moved, so the callback can resolve relative addresses against
        // the page the answer came from.
        auto address = request.url;
        self->transport->send(std::move(request), std::nullopt,
            [self, address](Transport::Result result) { self->pageLoaded(self, address, std::move(result)); });
    }

    // Plays the user on one page: follows a redirect, completes on the
    // callback scheme, or fills and submits the sign-in form.
    void pageLoaded(const std::shared_ptr<Navigation>& self, const std::string& address, Transport::Result result)
    {
        if (!isActive())
            return;
        // A transport error or a missing response ends the sign-in as canceledLogin, with the
        // transport's message when there is one.
        if (result.error || !result.response) {
            fail("The sign-in page could not be loaded: "
                + (result.error ? result.error->message : std::string("no answer")));
            return;
        }
        const auto& response = *result.response;
        if (response.statusCode >= 300 && response.statusCode < 400) {
            auto location = response.headers.value("Location");
            if (!location) {
                fail("The sign-in page redirected nowhere.");
                return;
            }
            auto target = URLComponents::resolve(*location, address);
            if (!target) {
                fail("The sign-in page redirected to an address that cannot be read.");
                return;
            }
            auto scheme = schemeOf(*target);
            // A redirect to the application's scheme is the result: it is handed back without
            // being loaded, with the scheme compared ignoring case.
            if (scheme && equalsIgnoringCase(*scheme, callbackScheme)) {
                finish(*target, std::nullopt);
                return;
            }
            load(self, pageRequest(*target));
            return;
        }

        // Only a 200 page is searched for a form; any other non-redirect status fails with the
        // status in the message.
        auto form = response.statusCode == 200 ? findSignInForm(result.body, address) : std::nullopt;
        if (!form) {
            fail("The sign-in page did not return to the application (HTTP " + std::to_string(response.statusCode)
                + ").");
            return;
        }
        // exchange returns the old flag: the first form sets it and goes on, while a form after
        // the submission means the credentials came back refused.
        if (std::exchange(submittedCredentials, true)) {
            fail("The sign-in page refused the user's credentials.");
            return;
        }
        // passwordField is never empty here, since findSignInForm returns only forms that ask for
        // a password; the name goes in only when the form has a text or email field.
        form->fields[form->passwordField] = user.password;
        if (!form->usernameField.empty())
            form->fields[form->usernameField] = user.username;
        auto action = URLComponents::resolve(form->action, address);
        // The action is resolved against the page first, so a relative action still yields a full
        // address to submit to.
        auto target = action ? URLComponents::parse(*action) : std::nullopt;
        if (!target) {
            fail("The sign-in form's address cannot be read.");
            return;
        }
        HttpRequest submission;
        if (form->method == "post") {
            submission.url = target->string();
            submission.method = HttpMethod::post();
            submission.headers.update("Content-Type", "application/x-www-form-urlencoded");
            submission.body = formEncode(form->fields);
            submission.bodyIsCredential = true;
        } else {
            // As a browser does, the form's fields take the place of the action's query.
            target->setPercentEncodedQueryItems(percentEscapedQueryItems(form->fields));
            submission.url = target->string();
        }
        load(self, std::move(submission));
    }
};

// Copies the stored url and scheme into the Navigation, which can outlive the session; a missing
// scheme becomes "".
HeadlessWebAuthenticationSession::HeadlessWebAuthenticationSession(
    std::string url, std::optional<std::string> callbackUrlScheme, Completion completion, User user)
    : WebAuthenticationSession(std::move(url), std::move(callbackUrlScheme), std::move(completion))
    , navigation_(std::make_shared<Navigation>())
{
    navigation_->startUrl = this->url();
    navigation_->user = std::move(user);
    navigation_->callbackScheme = this->callbackUrlScheme().value_or("");
}

// Detaches the Navigation, so callbacks still in flight find no owner and never touch the
// destroyed session.
HeadlessWebAuthenticationSession::~HeadlessWebAuthenticationSession()
{
    MutexLock lock(navigation_->mutex);
    navigation_->owner = nullptr;
}

WebAuthenticationSession::Factory HeadlessWebAuthenticationSession::factory(User user)
{
    return [user](std::string url, std::optional<std::string> callbackUrlScheme, Completion completion) {
        return std::make_unique<HeadlessWebAuthenticationSession>(
            std::move(url), std::move(callbackUrlScheme), std::move(completion), user);
    };
}

bool HeadlessWebAuthenticationSession::start()
{
    {
        MutexLock lock(navigation_->mutex);
        // A second start, or a start after cancel or completion, returns false without loading
        // anything.
        if (started_ || isCompleted())
            return false;
        started_ = true;
        navigation_->owner = this;
    }
    // The transport loads nothing but https: any other address would only fail later, as a cancelled sign-in.
    if (!isHttpsAddress(url())) {
        navigation_->finish(std::nullopt,
            Error { Error::Code::presentationContextInvalid, "The sign-in address is not an https address." });
        return false;
    }
    // Returns at once; the rest happens in the transport's callbacks.
    Navigation::load(navigation_, pageRequest(navigation_->startUrl));
    return true;
}

void HeadlessWebAuthenticationSession::cancel()
{
    // Clearing owner first stops a page answer in flight from completing the session a second
    // time.
    MutexLock lock(navigation_->mutex);
    navigation_->owner = nullptr;
    complete(std::nullopt, Error { Error::Code::canceledLogin, "The sign-in was cancelled." });
}

} // namespace platform
