/*
 * Hands out web-authentication sessions through a process-wide factory kept under `factoryMutex`,
 * and when no factory is installed it returns a session that fails as soon as it starts. The base
 * class holds the caller's completion under its own mutex. Subclasses report each outcome through
 * `complete()`, which takes the completion out once and posts it to the main queue, so any later
 * outcome finds nothing to run and `isCompleted()` reports true.
 */
#include "platform/web/WebAuthenticationSession.h"

#include "platform/foundation/DispatchQueue.h"

#include <utility>

namespace platform {

namespace {

Mutex factoryMutex;
WebAuthenticationSession::Factory installedFactory GUARDED_BY(factoryMutex);

// Stands in when no backend is installed: there is no page to show.
class UnavailableWebAuthenticationSession final : public WebAuthenticationSession {
public:
    UnavailableWebAuthenticationSession(
        std::string url, std::optional<std::string> callbackUrlScheme, Completion completion)
        : WebAuthenticationSession(std::move(url), std::move(callbackUrlScheme), std::move(completion))
    {
    }

    // Fails at once rather than showing anything; because `complete()` empties the completion, a
    // later `cancel()` posts nothing.
    bool start() override
    {
        complete(std::nullopt,
            Error { Error::Code::presentationContextNotProvided, "No browser is available to show the sign-in page." });
        return false;
    }
    void cancel() override
    {
        complete(std::nullopt, Error { Error::Code::canceledLogin, "The sign-in was cancelled." });
    }
};

} // namespace

std::unique_ptr<WebAuthenticationSession> WebAuthenticationSession::make(
    std::string url, std::optional<std::string> callbackUrlScheme, Completion completion)
{
    // The factory is copied under the lock and called after it is released, so a factory that
    // itself calls `make()` or `setFactory()` does not run while `factoryMutex` is held.
    Factory factory;
    {
        MutexLock lock(factoryMutex);
        factory = installedFactory;
    }
    if (factory)
        return factory(std::move(url), std::move(callbackUrlScheme), std::move(completion));
    return std::unique_ptr<WebAuthenticationSession>(
        new UnavailableWebAuthenticationSession(std::move(url), std::move(callbackUrlScheme), std::move(completion)));
}

void WebAuthenticationSession::setFactory(Factory factory)
{
    MutexLock lock(factoryMutex);
    installedFactory = std::move(factory);
}

WebAuthenticationSession::WebAuthenticationSession(
    std::string url, std::optional<std::string> callbackUrlScheme, Completion completion)
    : url_(std::move(url))
    , callbackUrlScheme_(std::move(callbackUrlScheme))
    , completion_(std::move(completion))
{
}

void WebAuthenticationSession::complete(std::optional<std::string> callbackUrl, std::optional<Error> error)
{
    Completion completion;
    {
        MutexLock lock(mutex_);
        // Exchanging with nullptr marks the session complete, so a second call returns at the
        // check below and `isCompleted()` turns true.
        completion = std::exchange(completion_, nullptr);
    }
    if (!completion)
        return;
    // The completion runs outside `mutex_`, later, on the main queue, with the outcome moved into
    // the task.
    DispatchQueue::main().async([completion = std::move(completion), callbackUrl = std::move(callbackUrl),
                                    error = std::move(error)] { completion(callbackUrl, error); });
}

bool WebAuthenticationSession::isCompleted() const
{
    MutexLock lock(mutex_);
    // True as soon as `complete()` has taken the completion, even before the posted task has run.
    return !completion_;
}

} // namespace platform
