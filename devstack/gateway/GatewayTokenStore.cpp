/*
 * Issues and checks the gateway's bearer tokens, with one grant per token in a map under a mutex.
 * A revoked or expired grant stays in the map, so issuedCount counts every token issued so far.
 */
#include "devstack/gateway/GatewayTokenStore.h"

#include "devstack/identity/TokenSigner.h"

namespace devstack {

std::string GatewayTokenStore::issue(const std::string& email, TimePoint expiry)
{
    // The token is drawn before the lock is taken, so other callers do not wait for the random
    // draw.
    auto token = "gw" + TokenSigner::randomToken(24);
    platform::MutexLock lock(mutex_);
    grants_[token] = Grant { email, expiry, false };
    return token;
}

std::optional<std::string> GatewayTokenStore::holderOf(const std::string& token, TimePoint now) const
{
    platform::MutexLock lock(mutex_);
    auto found = grants_.find(token);
    // Expiry is exclusive: a token with a 30-second lifetime is refused at exactly 30 seconds.
    if (found == grants_.end() || found->second.revoked || now >= found->second.expiry)
        return std::nullopt;
    return found->second.email;
}

bool GatewayTokenStore::revoke(const std::string& token)
{
    platform::MutexLock lock(mutex_);
    auto found = grants_.find(token);
    if (found == grants_.end())
        return false;
    // The grant is only marked, never erased, so a second revoke also returns true.
    found->second.revoked = true;
    return true;
}

std::size_t GatewayTokenStore::issuedCount() const
{
    platform::MutexLock lock(mutex_);
    return grants_.size();
}

std::optional<GatewayTokenStore::Grant> GatewayTokenStore::grant(const std::string& token) const
{
    platform::MutexLock lock(mutex_);
    auto found = grants_.find(token);
    if (found == grants_.end())
        return std::nullopt;
    return found->second;
}

} // namespace devstack
