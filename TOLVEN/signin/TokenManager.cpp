/*
 * Supplies gateway tokens. withValidGatewayToken answers from the cache while it is valid;
 * otherwise it asks the stored credential to refresh when near expiry, posts the credential's ID
 * token to the gateway's token address and caches the token returned. All state sits under one
 * recursive lock. Completions are wrapped in a HeldCompletion so that one decided under the lock
 * runs only after it is released. Each stored token is passed, with the stored refresh token, to
 * the handler installed by setNewGatewayTokenHandler.
 */
#include "TOLVEN/signin/TokenManager.h"

#include "TOLVEN/signin/ApigeeTokenDTO.h"
#include "TOLVEN/signin/SecretMasking.h"
#include "TOLVEN/signin/SharedInstanceSlots.h"
#include "TOLVEN/signin/TokenManagerError.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Utf8.h"
#include "platform/net/HttpSession.h"

#include <openssl/evp.h>

#include <algorithm>

namespace tolven {

namespace {

// Input that is not valid UTF-8 gives no encoding, which exchangeIDToken reports as an error.
std::optional<std::string> base64(const std::string& bytes)
{
    if (!platform::isValidUtf8(bytes))
        return std::nullopt;
    // Four output characters per started group of three bytes. The 41 bytes of the client
    // identifier, a colon and the identifier again need 4 × 14 = 56.
    std::string encoded(4 * ((bytes.size() + 2) / 3), '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    // Trimmed to the count EVP_EncodeBlock reports.
    encoded.resize(static_cast<std::size_t>(length));
    return encoded;
}

platform::DomainError wrapped(const platform::OidcError& error)
{
    return { "OidcError", static_cast<long>(error.code), error.description };
}

platform::DomainError wrapped(const platform::HttpClientError& error)
{
    // The code is the HTTP status when there was a response, else the numeric value of the error
    // kind.
    return { "HttpClientError", error.responseCode().value_or(static_cast<int>(error.kind())), error.description() };
}

} // namespace

std::shared_ptr<TokenManager>& detail::tokenManagerSlot()
{
    // Allocated once and never freed, so the slot outlives static destruction; the testing library
    // may replace the pointer it holds.
    static auto* slot = new std::shared_ptr<TokenManager>(std::make_shared<TokenManager>());
    return *slot;
}

TokenManager& TokenManager::shared()
{
    return *detail::tokenManagerSlot();
}

TokenManager::TokenManager() = default;

void TokenManager::setCredential(std::shared_ptr<platform::Credential> credential)
{
    platform::RecursiveMutexLock guard(lock_);
    credential_ = std::move(credential);
    // Automatic refresh is switched on for each credential stored; a null one only clears the
    // slot.
    if (credential_)
        credential_->enableAutomaticRefresh();
}

std::shared_ptr<platform::Credential> TokenManager::credential() const
{
    platform::RecursiveMutexLock guard(lock_);
    return credential_;
}

std::optional<std::string> TokenManager::currentGatewayToken() const
{
    platform::RecursiveMutexLock guard(lock_);
    return apigeeToken_;
}

std::optional<platform::WallClockTime> TokenManager::gatewayTokenExpiry() const
{
    platform::RecursiveMutexLock guard(lock_);
    return apigeeExpiry_;
}

bool TokenManager::isCachedTokenValidLocked() const
{
    if (!apigeeToken_ || !apigeeExpiry_)
        return false;
    auto now = platform::clock().now();
    // Example: a token with a 3600 s lifetime stored at T counts as valid until T + 3540.
    if (now < *apigeeExpiry_ - expiryMargin)
        return true;
    // Near or past its expiry, a token still serves during its first 10 s. A 30 s token stored at
    // T is stale from T − 30 by the margin, yet serves until T + 10.
    return apigeeStoredAt_ && now < *apigeeStoredAt_ + minimumUsablePeriod;
}

// A completion decided while the lock is held (or while a renewal is being
// started under it) is held back until the lock is released; one decided
// later runs at once. Either way it runs exactly once and outside the lock.
class TokenManager::HeldCompletion {
public:
    explicit HeldCompletion(TokenCompletion completion)
        : completion_(std::move(completion))
    {
    }

    void finish(const GatewayTokenResult& result)
    {
        {
            platform::MutexLock guard(mutex_);
            // While holding, the result is kept instead of run; release delivers it.
            if (holding_) {
                heldBack_ = result;
                return;
            }
        }
        completion_(result);
    }

    // Called once the token manager's lock is released.
    void release()
    {
        std::optional<GatewayTokenResult> heldBack;
        {
            platform::MutexLock guard(mutex_);
            // Clearing holding_ first makes any later finish run at once instead of being kept.
            holding_ = false;
            heldBack = std::move(heldBack_);
        }
        if (heldBack)
            completion_(*heldBack);
    }

private:
    platform::Mutex mutex_;
    bool holding_ GUARDED_BY(mutex_) = true;
    std::optional<GatewayTokenResult> heldBack_ GUARDED_BY(mutex_);
    TokenCompletion completion_;
};

void TokenManager::withValidGatewayToken(TokenCompletion completion)
{
    auto held = std::make_shared<HeldCompletion>(std::move(completion));
    {
        platform::RecursiveMutexLock guard(lock_);
        // Each branch either finishes or starts a renewal under the lock, so the cache, the
        // credential and the start of the renewal are read together.
        if (isCachedTokenValidLocked())
            held->finish(*apigeeToken_);
        else if (!credential_)
            held->finish(TokenManagerError::idTokenMissing());
        else
            renewLocked(held);
    }
    // Delivers a result decided above now that the lock is released. When a renewal is still
    // running, nothing is held and its later finish runs directly.
    held->release();
}

void TokenManager::refreshForRetry(RetryCompletion completion)
{
    // The cached token, a renewed one or a failure decide it exactly as they
    // decide a token: any token means the request goes again.
    withValidGatewayToken([completion = std::move(completion)](const GatewayTokenResult& result) {
        // A failed renewal or a missing credential gives doNotRetry.
        completion(std::holds_alternative<std::string>(result) ? platform::RetryDecision::retry
                                                               : platform::RetryDecision::doNotRetry);
    });
}

// The refresh starts under the lock, so the credential it refreshes is the one
// stored. When none is due it completes at once on this thread, and the
// exchange request is made while the lock is still held.
void TokenManager::renewLocked(const Completion& completion)
{
    std::weak_ptr<TokenManager> weakSelf = weak_from_this();
    // The self reference is weak, so a pending refresh does not keep the manager alive.
    credential_->refreshIfNearExpiry([weakSelf, completion](const std::optional<platform::OidcError>& error) {
        if (auto self = weakSelf.lock())
            self->handleCredentialRefresh(error, completion);
    });
}

void TokenManager::handleCredentialRefresh(
    const std::optional<platform::OidcError>& error, const Completion& completion)
{
    // A refresh error ends the request without an exchange, as an OidcError domain error.
    if (error) {
        completion->finish(wrapped(*error));
        return;
    }
    std::optional<std::string> idToken;
    {
        // When no refresh was due, this runs on the same thread inside renewLocked's lock, which
        // the recursive lock allows.
        platform::RecursiveMutexLock guard(lock_);
        if (credential_)
            idToken = credential_->token().idToken;
    }
    if (!idToken) {
        completion->finish(TokenManagerError::idTokenMissing());
        return;
    }
    exchangeIDToken(*idToken, completion);
}

void TokenManager::exchangeIDToken(const std::string& idToken, const Completion& completion)
{
    // The client identifier serves as both user name and password of the Basic authorization.
    auto basic = base64(std::string(clientID) + ":" + clientID);
    if (!basic) {
        finishExchange(TokenManagerError::clientIdNotEncodable(), completion);
        return;
    }
    platform::HttpHeaderList headers { { "Authorization", "Basic " + *basic },
        { "Content-Type", "application/x-www-form-urlencoded" } };
    platform::Parameters form { { "grant_type", "okta_id_token" }, { "okta_id_token", idToken } };
    std::weak_ptr<TokenManager> weakSelf = weak_from_this();
    // Only statuses 200 to 299 decode into a token; anything else ends as an HTTP client error.
    // The answer is handled on the main queue.
    platform::defaultHttpSession()
        .requestWithParameters(
            urlList_.apigeeURL, platform::HttpMethod::post(), form, platform::UrlEncoding::httpBody, headers)
        ->validateStatus(200, 299)
        .onDecodedResponse<ApigeeTokenDTO>(
            platform::DispatchQueue::main(),
            [weakSelf, completion](const platform::DataResponse<ApigeeTokenDTO>& response) {
                if (auto self = weakSelf.lock())
                    self->handleExchangeResponse(response.data, response.result, completion);
            },
            &ApigeeTokenDTO::decode);
}

void TokenManager::handleExchangeResponse(const std::optional<std::string>& body,
    const platform::HttpResult<ApigeeTokenDTO>& result, const Completion& completion)
{
    if (!result) {
        // The raw error body is logged only when it is UTF-8 text, and then only with its token
        // fields masked.
        if (body && platform::isValidUtf8(*body))
            platform::console("Apigee exchange error body: " + maskTokenFields(*body));
        finishExchange(wrapped(result.error()), completion);
        return;
    }
    // A lifetime far beyond any real token (or negative) must not overflow the clock arithmetic.
    constexpr std::int64_t longestLifetime = 10LL * 365 * 24 * 3600;
    // Example: an expires_in of 3600 gives an expiry one hour ahead. A value of −5 is clamped to
    // 0, leaving only the minimum usable period.
    auto lifetime = std::clamp<std::int64_t>(result.value().expires_in, 0, longestLifetime);
    auto expiry = platform::clock().now() + std::chrono::seconds(lifetime);
    storeGatewayToken(result.value().access_token, expiry);
    finishExchange(result.value().access_token, completion);
}

void TokenManager::storeGatewayToken(const std::string& token, platform::WallClockTime expiry)
{
    std::string refreshToken;
    NewGatewayTokenHandler handler;
    {
        // Token, expiry and storing time change together under the lock, so
        // isCachedTokenValidLocked never sees a mix of old and new.
        platform::RecursiveMutexLock guard(lock_);
        apigeeToken_ = token;
        apigeeExpiry_ = expiry;
        apigeeStoredAt_ = platform::clock().now();
        // The refresh token is the one the sign-in screen keeps in user defaults; an unset key
        // gives "".
        refreshToken = platform::UserDefaults::standard().stringForKey("refreshToken").value_or("");
        handler = newGatewayTokenHandler_;
    }
    // The handler was copied under the lock and runs outside it, so it may call back into the
    // manager.
    if (handler)
        handler(token, refreshToken);
}

void TokenManager::setNewGatewayTokenHandler(NewGatewayTokenHandler handler)
{
    platform::RecursiveMutexLock guard(lock_);
    newGatewayTokenHandler_ = std::move(handler);
}

void TokenManager::finishExchange(const GatewayTokenResult& result, const Completion& completion)
{
    // Every exchange outcome, success or error, reaches the held completion through here.
    completion->finish(result);
}

} // namespace tolven
