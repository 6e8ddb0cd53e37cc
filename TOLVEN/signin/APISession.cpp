/*
 * Builds the single backend HTTP session lazily, under a mutex, in a heap slot that static
 * destruction does not touch. Also gives a handle to the platform default session that owns
 * nothing.
 */
#include "TOLVEN/signin/APISession.h"

#include "TOLVEN/signin/AuthInterceptor.h"
#include "TOLVEN/signin/SharedInstanceSlots.h"

#include "platform/foundation/UserDefaults.h"

namespace tolven {

detail::APISessionSlot& detail::apiSessionSlot()
{
    static auto* slot = new APISessionSlot();
    return *slot;
}

std::optional<std::string> userTokenFromDefaults()
{
    // The defaults are read on every call, so each request picks up whatever value is stored at
    // that moment.
    return platform::UserDefaults::standard().stringForKey("userToken");
}

std::unique_ptr<platform::HttpSession> makeAPISession(std::shared_ptr<platform::Transport> transport)
{
    auto configuration = platform::HttpSessionConfiguration::defaultConfiguration();
    configuration.timeoutIntervalForRequest = apiRequestTimeout;
    return std::make_unique<platform::HttpSession>(
        configuration, std::make_shared<AuthInterceptor>(&userTokenFromDefaults), std::move(transport));
}

std::shared_ptr<platform::HttpSession> apiSession()
{
    auto& slot = detail::apiSessionSlot();
    // The lock makes concurrent first calls create one session, not several.
    platform::MutexLock guard(slot.mutex);
    if (!slot.session)
        slot.session = makeAPISession();
    return slot.session;
}

std::shared_ptr<platform::HttpSession> defaultSessionHandle()
{
    // Aliasing constructor with an empty owner: the handle points at the default session but never
    // deletes it.
    return { std::shared_ptr<platform::HttpSession>(), &platform::defaultHttpSession() };
}

} // namespace tolven
