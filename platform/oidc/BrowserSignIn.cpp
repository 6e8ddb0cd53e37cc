/*
 * Runs an OpenID Connect authorization-code sign-in in a browser session. It fetches the
 * provider's discovery document, opens the authorization URL, reads the code from the callback and
 * trades it for a token. The steps hop between the client's queue and the main queue, and
 * sessions_ changes only on the main queue. The shared alive flag lets callbacks that outlive the
 * object skip touching it. A process-wide instance is built from the main bundle's property list
 * and rebuilt when that bundle's path changes.
 */
#include "platform/oidc/BrowserSignIn.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainQueueCheck.h"
#include "platform/foundation/Mutex.h"
#include "platform/oidc/AuthorizationRequest.h"
#include "platform/web/WebAuthenticationSession.h"

namespace platform {

namespace {

OidcError cancelledError(const WebAuthenticationSession::Error& error)
{
    // Falls back to a fixed message when the session gave no description, as with a default-made
    // Error.
    return { OidcError::Code::cancelled, error.description.empty() ? "The sign-in was cancelled." : error.description,
        {} };
}

} // namespace

BrowserSignIn::BrowserSignIn(OidcConfiguration configuration)
    : client_(OAuth2Client::forConfiguration(configuration))
    , alive_(std::make_shared<bool>(true))
{
}

BrowserSignIn::~BrowserSignIn()
{
    *alive_ = false;
}

void BrowserSignIn::browserSignIn(Completion completion)
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    // Every outcome reaches the caller on the main queue.
    auto deliver = [completion = std::move(completion)](OidcResult<Token> result) {
        DispatchQueue::main().async([completion, result = std::move(result)] { completion(result); });
    };
    auto request = AuthorizationRequest::make();
    if (!request) {
        deliver(OidcError {
            OidcError::Code::invalidConfiguration, "No secure random values could be made for the sign-in.", {} });
        return;
    }
    // The callbacks capture this copy, so the client stays alive even after this object is gone.
    auto client = client_;
    client->openIdConfiguration(
        [this, alive = alive_, client, request = *request, deliver](const OidcResult<OpenIdConfiguration>& provider) {
            if (!provider) {
                deliver(provider.error());
                return;
            }
            auto url = request.url(provider.value(), client->configuration());
            // The discovery answer arrives on the client's queue, so the hop to the main queue
            // comes before sessions_ is touched.
            DispatchQueue::main().async([this, alive, client, request, deliver, url] {
                if (!*alive) {
                    deliver(OidcError { OidcError::Code::cancelled, "The sign-in was cancelled.", {} });
                    return;
                }
                // The session's callback needs the session's pointer to remove it, but that
                // pointer exists only after make returns. It is filled in through this holder
                // before start.
                auto holder = std::make_shared<WebAuthenticationSession*>(nullptr);
                auto session = WebAuthenticationSession::make(url, client->configuration().redirectScheme(),
                    [this, alive, client, request, deliver, holder](
                        std::optional<std::string> callbackUrl, std::optional<WebAuthenticationSession::Error> error) {
                        // Skipped once this object is destroyed, because sessions_ went with it.
                        if (*alive)
                            finish(*holder);
                        if (!callbackUrl) {
                            deliver(cancelledError(error.value_or(WebAuthenticationSession::Error {})));
                            return;
                        }
                        auto code = request.codeFromCallback(*callbackUrl);
                        if (!code) {
                            deliver(code.error());
                            return;
                        }
                        client->exchangeAuthorizationCode(code.value(), request.codeVerifier, request.nonce,
                            [deliver](const OidcResult<Token>& token) { deliver(token); });
                    });
                *holder = session.get();
                sessions_.push_back(std::move(session));
                sessions_.back()->start();
            });
        });
}

void BrowserSignIn::finish(WebAuthenticationSession* session)
{
    // Released later: the session may still be on the stack that called us.
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
        if (it->get() == session) {
            // The posted task owns the session until a later main-queue turn, when the task is
            // destroyed and the session with it.
            DispatchQueue::main().async([finished = std::shared_ptr<WebAuthenticationSession>(std::move(*it))] {});
            sessions_.erase(it);
            return;
        }
    }
}

BrowserSignIn* sharedBrowserSignIn()
{
    static Mutex mutex;
    static std::filesystem::path madeFor GUARDED_BY(mutex);
    static std::unique_ptr<BrowserSignIn> shared GUARDED_BY(mutex);
    static bool made GUARDED_BY(mutex) = false;
    MutexLock lock(mutex);
    auto& bundle = Bundle::main();
    // The made flag forces a build on the first call even if the bundle path equals a default-made
    // path. It also keeps a missing configuration from being read again on every call.
    if (!made || madeFor != bundle.path()) {
        made = true;
        madeFor = bundle.path();
        auto configuration = OidcConfiguration::fromPropertyList(bundle, "Okta");
        // FIXME: a sign-in object replaced here while its page shows loses that page's answer; only tests move the
        // bundle.
        shared = configuration ? std::make_unique<BrowserSignIn>(*configuration) : nullptr;
    }
    return shared.get();
}

} // namespace platform
