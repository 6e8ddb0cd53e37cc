/*
 * Replaces the browser during sign-in. On a background thread it fetches the provider's pages over
 * HTTPS, fills and posts their login and consent forms, and follows redirects by hand until one
 * points at the callback scheme. The session holds a shared Walk, which the thread also keeps
 * alive. The Walk's owner pointer, guarded by its mutex, is the thread's only link back to the
 * session. cancel and the destructor clear it, and so does finish after completing. Once it is
 * null the thread reports nothing. The factory binds the login to type and a PagesSeen counter
 * that tests read.
 */
#include "ProviderPagesSession.h"

#include "platform/foundation/Mutex.h"
#include "platform/net/CertificateAuthorities.h"
#include "platform/net/ParameterEncoding.h"

#include <httplib.h>

#include <map>
#include <regex>
#include <thread>

namespace platform::interop {

namespace {

// One parsed form: its action path and the name/value pairs of its inputs, ready for form
// encoding.
struct Form {
    std::string action;
    Parameters fields;
};

// The first POST form of `html` with its named inputs. The provider's pages
// are plain and generated, so a pattern serves for them.
std::optional<Form> firstForm(const std::string& html)
{
    // action must come before method="post" in the form tag, and the body is taken lazily up to
    // the first </form>.
    static const std::regex formPattern(
        R"re(<form[^>]*action="([^"]*)"[^>]*method="post"[^>]*>([\s\S]*?)</form>)re", std::regex::icase);
    static const std::regex inputPattern(R"re(<input([^>]*)>)re", std::regex::icase);
    static const std::regex namePattern(R"re(name="([^"]*)")re", std::regex::icase);
    static const std::regex valuePattern(R"re(value="([^"]*)")re", std::regex::icase);
    std::smatch form;
    if (!std::regex_search(html, form, formPattern))
        return std::nullopt;
    Form found { form[1], {} };
    std::string inputs = form[2];
    for (std::sregex_iterator it(inputs.begin(), inputs.end(), inputPattern), end; it != end; ++it) {
        std::string attributes = (*it)[1];
        std::smatch name, value;
        if (std::regex_search(attributes, name, namePattern))
            found.fields[name[1]] = std::regex_search(attributes, value, valuePattern) ? std::string(value[1]) : "";
    }
    return found;
}

} // namespace

struct ProviderPagesSession::Walk {
    std::string startUrl;
    std::string callbackScheme;
    std::string login;
    std::shared_ptr<PagesSeen> seen;

    platform::Mutex mutex;
    ProviderPagesSession* owner GUARDED_BY(mutex) = nullptr;

    // Completes while holding the mutex, so cancel or the destructor cannot clear owner halfway
    // through. Returns silently when owner is already null.
    void finish(std::optional<std::string> callbackUrl, std::string why = {})
    {
        platform::MutexLock lock(mutex);
        if (!owner)
            return;
        if (callbackUrl)
            owner->complete(std::move(callbackUrl), std::nullopt);
        else
            owner->complete(std::nullopt, Error { Error::Code::canceledLogin, std::move(why) });
        owner = nullptr;
    }

    void run()
    {
        // "https://host:port" of the start address; the provider's pages stay on it.
        std::smatch origin;
        static const std::regex originPattern(R"re(^(https://[^/]+)(/.*)$)re");
        if (!std::regex_match(startUrl, origin, originPattern))
            return finish(std::nullopt, "not a provider address");
        httplib::Client client(origin[1]);
        client.enable_server_certificate_verification(true);
        // Trusts the same extra authority the fixture installed, so the peer's development
        // certificate verifies.
        if (auto authority = extraCertificateAuthorityFile())
            client.set_ca_cert_path(authority->string());
        // Redirects are followed by hand, so a Location to the callback scheme can be caught
        // instead of fetched.
        client.set_follow_location(false);

        std::map<std::string, std::string> cookies;
        std::string path = origin[2];
        std::optional<std::string> postBody;
        // Caps the walk at 20 loads, so a redirect or form loop ends with "too many pages".
        for (int load = 0; load < 20; ++load) {
            httplib::Headers headers;
            std::string cookieHeader;
            // A minimal cookie jar: from each Set-Cookie only name=value is kept, attributes such
            // as Path are dropped, and a later cookie with the same name replaces the earlier one.
            for (const auto& [name, value] : cookies)
                cookieHeader += (cookieHeader.empty() ? "" : "; ") + name + "=" + value;
            if (!cookieHeader.empty())
                headers.emplace("Cookie", cookieHeader);
            auto result = postBody ? client.Post(path, headers, *postBody, "application/x-www-form-urlencoded")
                                   : client.Get(path, headers);
            // A POST body is sent for one load only, so the redirects that follow it are plain
            // GETs.
            postBody.reset();
            if (!result)
                return finish(std::nullopt, "page load failed: " + httplib::to_string(result.error()));
            for (auto [it, end] = result->headers.equal_range("Set-Cookie"); it != end; ++it) {
                auto pair = it->second.substr(0, it->second.find(';'));
                auto equals = pair.find('=');
                if (equals != std::string::npos)
                    cookies[pair.substr(0, equals)] = pair.substr(equals + 1);
            }
            if (result->status >= 300 && result->status < 400) {
                auto location = result->get_header_value("Location");
                if (location.starts_with(callbackScheme + ":"))
                    return finish(location);
                // Absolute redirects back to the same origin are cut down to paths so this client
                // can follow them.
                if (location.starts_with(origin[1].str()))
                    location = location.substr(origin[1].length());
                if (!location.starts_with("/"))
                    return finish(std::nullopt, "redirect away from the provider: " + location);
                path = location;
                continue;
            }
            // Only a 200 page is searched for a form. Any other status ends the walk with the
            // first 300 characters of the body.
            auto form = result->status == 200 ? firstForm(result->body) : std::nullopt;
            if (!form)
                return finish(std::nullopt,
                    "HTTP " + std::to_string(result->status) + " without a form: " + result->body.substr(0, 300));
            // A password field marks the login page: the bound login and a fixed password are
            // filled in. A hidden prompt of "consent" marks the consent page, which is posted as
            // it is.
            if (form->fields.contains("password")) {
                ++seen->login;
                form->fields["login"] = login;
                form->fields["password"] = "any password";
            } else if (form->fields["prompt"] == "consent") {
                ++seen->consent;
            } else {
                return finish(std::nullopt, "an unexpected form");
            }
            // The action is used as a path on the same origin, and the next load posts the filled
            // fields to it.
            path = form->action;
            postBody = formEncode(form->fields);
        }
        finish(std::nullopt, "too many pages");
    }
};

ProviderPagesSession::ProviderPagesSession(std::string url, std::optional<std::string> callbackUrlScheme,
    Completion completion, std::string login, std::shared_ptr<PagesSeen> seen)
    : WebAuthenticationSession(std::move(url), std::move(callbackUrlScheme), std::move(completion))
    , walk_(std::make_shared<Walk>())
{
    // Read back through the base class after it has taken ownership of the moved arguments.
    walk_->startUrl = this->url();
    walk_->callbackScheme = this->callbackUrlScheme().value_or("");
    walk_->login = std::move(login);
    walk_->seen = std::move(seen);
}

// Clears owner, so a walk still running on its thread finishes without touching this session. The
// Walk itself lives on through the thread's shared_ptr.
ProviderPagesSession::~ProviderPagesSession()
{
    platform::MutexLock lock(walk_->mutex);
    walk_->owner = nullptr;
}

WebAuthenticationSession::Factory ProviderPagesSession::factory(std::string login, std::shared_ptr<PagesSeen> seen)
{
    // The lambda copies login and seen, so every session it makes shares the same counters.
    return [login, seen](std::string url, std::optional<std::string> scheme, Completion completion) {
        return std::make_unique<ProviderPagesSession>(
            std::move(url), std::move(scheme), std::move(completion), login, seen);
    };
}

// Returns false if a walk already owns the session or it has completed.
bool ProviderPagesSession::start()
{
    {
        platform::MutexLock lock(walk_->mutex);
        if (walk_->owner || isCompleted())
            return false;
        walk_->owner = this;
    }
    // The thread is detached and holds the Walk by shared_ptr, so destroying the session neither
    // waits for it nor frees memory it still uses.
    std::thread([walk = walk_] { walk->run(); }).detach();
    return true;
}

// Clears owner first, so the walk's later finish does nothing, then reports the cancellation.
void ProviderPagesSession::cancel()
{
    platform::MutexLock lock(walk_->mutex);
    walk_->owner = nullptr;
    complete(std::nullopt, Error { Error::Code::canceledLogin, "The sign-in was cancelled." });
}

} // namespace platform::interop
