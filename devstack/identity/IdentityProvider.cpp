/*
 * Runs an OAuth 2.0 and OpenID Connect authorization server as an HTTPS service, with discovery,
 * authorize, sign-in form, token, revoke, logout and key endpoints. A browser goes to authorize,
 * which checks the client and redirect address, stores the request under a random transaction id
 * and shows a sign-in page. The sign-in handler checks the password and turns that stored request
 * into a one-time code sent back to the redirect address. The token endpoint trades the code for
 * signed tokens after an S256 PKCE check. It can also renew tokens from a refresh token, rotating
 * it and revoking the whole grant when a rotated token is reused. Pending sign-ins, codes, refresh
 * tokens, the token lifetime and the refresh answer shape are shared between handlers and guarded
 * by mutex_.
 */
#include "devstack/identity/IdentityProvider.h"

#include "devstack/identity/SignInPage.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/URLComponents.h"
#include "platform/net/ParameterEncoding.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>
#include <sstream>

namespace devstack {

namespace {

// Codes expire 60 seconds after a successful sign-in; token checks this again, because codes_ is
// pruned only when authorize runs.
constexpr std::chrono::seconds codeLifetime { 60 };

// `address` with the parameters after its own query, in the order of their
// names; as it is when it is no address.
std::string withQuery(const std::string& address, const platform::Parameters& parameters)
{
    auto url = platform::URLComponents::parse(address);
    if (!url)
        return address;
    // The parameters are escaped first, so values with spaces or '&' cannot break the query.
    url->appendPercentEncodedQueryItems(platform::percentEscapedQueryItems(parameters));
    return url->string();
}

std::string httpDate(std::chrono::system_clock::time_point time)
{
    // gmtime_r gives UTC fields, which is why the format can end in a literal GMT; the day and
    // month names follow the current C locale.
    std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts {};
    ::gmtime_r(&seconds, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

std::int64_t epochSeconds(std::chrono::system_clock::time_point time)
{
    // Whole seconds since the epoch, truncated toward zero, as the iat and exp claims need.
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

// Splits on any whitespace, so runs of spaces collapse and an empty string gives no words; "openid
// email" gives {"openid", "email"}.
std::vector<std::string> scopeWords(const std::string& scopes)
{
    std::vector<std::string> words;
    std::istringstream stream(scopes);
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// Matches whole words only, so "openidx" does not satisfy "openid".
bool hasScope(const std::string& scopes, const std::string& wanted)
{
    auto words = scopeWords(scopes);
    return std::find(words.begin(), words.end(), wanted) != words.end();
}

// A missing parameter and an empty one both come back as an empty string.
std::string param(const httplib::Request& request, const char* name)
{
    return request.has_param(name) ? request.get_param_value(name) : std::string();
}

void redirect(httplib::Response& response, const std::string& location)
{
    response.status = 302;
    response.set_header("Location", location);
}

void page(httplib::Response& response, int status, const std::string& html)
{
    response.status = status;
    response.set_content(html, "text/html; charset=utf-8");
}

} // namespace

// signer_ and tokenLifetime_ read options_ after it was moved in, which relies on options_ being
// declared before them.
IdentityProvider::IdentityProvider(Options options)
    : HttpsService("identity")
    , options_(std::move(options))
    , signer_(options_.signingKeyFile)
    , tokenLifetime_(options_.tokenLifetime)
{
}

IdentityProvider::~IdentityProvider()
{
    // Handlers use the members below, so they must end first.
    stop();
}

// Applies from the next token answer on; tokens already issued keep their exp.
void IdentityProvider::setTokenLifetime(std::chrono::seconds lifetime)
{
    platform::MutexLock lock(mutex_);
    tokenLifetime_ = lifetime;
}

// Read only by refresh; the code exchange calls answerTokens without passing a shape.
void IdentityProvider::setRefreshAnswerShape(RefreshAnswerShape shape)
{
    platform::MutexLock lock(mutex_);
    refreshAnswerShape_ = shape;
}

// Tokens that were revoked or erased with their grant are absent, so they also count as inactive.
bool IdentityProvider::isRefreshTokenActive(const std::string& refreshToken) const
{
    platform::MutexLock lock(mutex_);
    auto found = refreshTokens_.find(refreshToken);
    return found != refreshTokens_.end() && !found->second.consumed;
}

std::chrono::system_clock::time_point IdentityProvider::now() const
{
    // options_.now lets a caller fix the time the provider sees; otherwise the platform clock is
    // used.
    return options_.now ? options_.now() : platform::clock().now();
}

// Needs mutex_ held. After dropping expired entries, it evicts the soonest-expiring sign-ins until
// there is room for one more, so with a maximum of 3 and 3 live entries one is evicted.
void IdentityProvider::forgetStaleSignInsLocked(std::chrono::system_clock::time_point now)
{
    std::erase_if(pendingSignIns_, [now](const auto& entry) { return entry.second.expiry <= now; });
    std::erase_if(codes_, [now](const auto& entry) { return entry.second.expiry <= now; });
    // The empty check ends the loop when the maximum is 0, which would otherwise never be met.
    while (!pendingSignIns_.empty() && pendingSignIns_.size() >= options_.maximumPendingSignIns) {
        auto oldest = std::min_element(pendingSignIns_.begin(), pendingSignIns_.end(),
            [](const auto& a, const auto& b) { return a.second.expiry < b.second.expiry; });
        pendingSignIns_.erase(oldest);
    }
}

std::string IdentityProvider::issueRefreshTokenLocked(
    const std::string& username, const std::string& scope, const std::string& grantId)
{
    // All tokens that descend from one code exchange share grantId, so reuse detection in refresh
    // can erase the whole family.
    auto refreshToken = TokenSigner::randomToken(32);
    refreshTokens_[refreshToken] = RefreshGrant { username, scope, grantId, false };
    return refreshToken;
}

void IdentityProvider::installRoutes(httplib::Server& server)
{
    // Each handler captures this, which is why the destructor stops the server before members go
    // away.
    route(server, "GET", "/.well-known/openid-configuration",
        [this](const auto& request, auto& response) { discovery(request, response); });
    route(server, "GET", "/oauth2/v1/authorize",
        [this](const auto& request, auto& response) { authorize(request, response); });
    route(server, "POST", "/oauth2/v1/authorize/signin",
        [this](const auto& request, auto& response) { signIn(request, response); });
    route(
        server, "POST", "/oauth2/v1/token", [this](const auto& request, auto& response) { token(request, response); });
    route(server, "POST", "/oauth2/v1/revoke",
        [this](const auto& request, auto& response) { revoke(request, response); });
    route(
        server, "GET", "/oauth2/v1/logout", [this](const auto& request, auto& response) { logout(request, response); });
    route(server, "GET", "/oauth2/v1/keys",
        [this](const auto&, auto& response) { replyJson(response, 200, signer_.jwks().dump()); });
}

void IdentityProvider::discovery(const httplib::Request&, httplib::Response& response) const
{
    // All endpoint addresses derive from issuer(), so they match the routes installed in
    // installRoutes.
    auto base = issuer();
    nlohmann::json document {
        { "issuer", base },
        { "authorization_endpoint", base + "/oauth2/v1/authorize" },
        { "token_endpoint", base + "/oauth2/v1/token" },
        { "jwks_uri", base + "/oauth2/v1/keys" },
        { "revocation_endpoint", base + "/oauth2/v1/revoke" },
        { "end_session_endpoint", base + "/oauth2/v1/logout" },
        { "response_types_supported", { "code" } },
        { "grant_types_supported", { "authorization_code", "refresh_token" } },
        { "subject_types_supported", { "public" } },
        { "id_token_signing_alg_values_supported", { "RS256" } },
        { "code_challenge_methods_supported", { "S256" } },
        { "scopes_supported", { "openid", "profile", "email", "offline_access" } },
        { "token_endpoint_auth_methods_supported", { "none" } },
    };
    replyJson(response, 200, document.dump());
}

void IdentityProvider::authorize(const httplib::Request& request, httplib::Response& response)
{
    // Without a known client and a registered address there is nowhere safe
    // to send an error, so it is shown on the page.
    if (param(request, "client_id") != options_.clientId) {
        page(response, 400, messagePage("Bad request", "The client is not known to this provider."));
        return;
    }
    auto redirectUri = param(request, "redirect_uri");
    if (std::find(options_.redirectUris.begin(), options_.redirectUris.end(), redirectUri)
        == options_.redirectUris.end()) {
        page(response, 400, messagePage("Bad request", "The redirect address is not registered for this client."));
        return;
    }
    // From here the redirect address is registered, so later errors go back to the client with
    // state echoed.
    auto state = param(request, "state");
    auto fail = [&](const std::string& error, const std::string& description) {
        redirect(response,
            withQuery(redirectUri, { { "error", error }, { "error_description", description }, { "state", state } }));
    };
    if (param(request, "response_type") != "code")
        return fail("unsupported_response_type", "The response type is not supported.");
    if (!hasScope(param(request, "scope"), "openid"))
        return fail("invalid_scope", "The scope must include openid.");
    // Only S256 is accepted; a plain challenge or none at all is refused.
    if (param(request, "code_challenge").empty() || param(request, "code_challenge_method") != "S256")
        return fail("invalid_request", "A PKCE code challenge with method S256 is required.");

    PendingSignIn pending;
    // Absent parameters are stored as empty strings, so all five keys exist for signIn.
    for (const char* name : { "redirect_uri", "state", "nonce", "scope", "code_challenge" })
        pending.parameters[name] = param(request, name);
    // now is read once so pruning and the new expiry use the same instant.
    auto now = this->now();
    pending.expiry = now + options_.pendingSignInLifetime;
    // The sign-in handler finds the stored request only through the transaction parameter.
    auto transaction = TokenSigner::randomToken(16);
    {
        platform::MutexLock lock(mutex_);
        forgetStaleSignInsLocked(now);
        pendingSignIns_[transaction] = std::move(pending);
    }
    page(response, 200, signInPage(transaction, ""));
}

void IdentityProvider::signIn(const httplib::Request& request, httplib::Response& response)
{
    auto transaction = param(request, "transaction");
    platform::MutexLock lock(mutex_);
    auto pending = pendingSignIns_.find(transaction);
    // An expired entry is removed here, since pruning otherwise happens only in authorize.
    if (pending != pendingSignIns_.end() && pending->second.expiry <= now()) {
        pendingSignIns_.erase(pending);
        pending = pendingSignIns_.end();
    }
    if (pending == pendingSignIns_.end()) {
        // The lock is released before building a page so other requests are not held up.
        lock.unlock();
        page(response, 400,
            messagePage("Sign-in expired", "This sign-in is no longer valid. Start again from the application."));
        return;
    }
    const auto* user = userNamed(param(request, "username"));
    // A wrong username and a wrong password get the same message; the pending entry stays so the
    // user can retry.
    if (!user || user->password != param(request, "password")) {
        lock.unlock();
        page(response, 200, signInPage(transaction, "Sign in failed!"));
        return;
    }
    // Once the password matches, the pending entry is consumed even if access is then denied, so a
    // transaction yields at most one code.
    auto parameters = std::move(pending->second.parameters);
    pendingSignIns_.erase(pending);
    // Refers into the local parameters copy, which stays alive until the redirect is built.
    const auto& redirectUri = parameters["redirect_uri"];
    if (!user->assignedToApplication) {
        lock.unlock();
        redirect(response,
            withQuery(redirectUri,
                { { "error", "access_denied" }, { "error_description", notAssignedDescription },
                    { "state", parameters["state"] } }));
        return;
    }
    // codes_ is not pruned here; a code lives until it is exchanged or a later authorize finds it
    // expired.
    auto code = TokenSigner::randomToken(24);
    codes_[code] = IssuedCode { user->username, redirectUri, parameters["code_challenge"], parameters["nonce"],
        parameters["scope"], now() + codeLifetime };
    lock.unlock();
    redirect(response, withQuery(redirectUri, { { "code", code }, { "state", parameters["state"] } }));
}

void IdentityProvider::token(const httplib::Request& request, httplib::Response& response)
{
    // Headers are set first so error answers carry them too.
    response.set_header("Date", httpDate(now()));
    response.set_header("Cache-Control", "no-store");
    if (param(request, "client_id") != options_.clientId)
        return oauthError(response, 401, "invalid_client", "Client authentication failed.");

    auto grantType = param(request, "grant_type");
    platform::MutexLock lock(mutex_);
    if (grantType == "authorization_code") {
        auto found = codes_.find(param(request, "code"));
        if (found == codes_.end()) {
            lock.unlock();
            return oauthError(response, 400, "invalid_grant", "The authorization code is invalid or has expired.");
        }
        // A code is good for one attempt, whatever its outcome.
        auto code = std::move(found->second);
        codes_.erase(found);
        // The code is already erased, so a concurrent exchange of the same code finds nothing.
        lock.unlock();
        if (code.expiry <= now())
            return oauthError(response, 400, "invalid_grant", "The authorization code is invalid or has expired.");
        if (param(request, "redirect_uri") != code.redirectUri)
            return oauthError(
                response, 400, "invalid_grant", "The redirect_uri does not match the authorization request.");
        auto verifier = param(request, "code_verifier");
        // The verifier must be 43 to 128 characters and hash to the stored challenge: SHA-256,
        // then base64url.
        if (verifier.size() < 43 || verifier.size() > 128
            || TokenSigner::base64Url(TokenSigner::sha256(verifier)) != code.codeChallenge)
            return oauthError(response, 400, "invalid_grant", "PKCE verification failed.");
        const auto* user = userNamed(code.username);
        std::optional<std::string> refreshToken;
        if (hasScope(code.scope, "offline_access")) {
            // The lock was released above, so it is taken again; a new grantId starts a new token
            // family.
            platform::MutexLock relock(mutex_);
            refreshToken = issueRefreshTokenLocked(code.username, code.scope, TokenSigner::randomToken(12));
        }
        return answerTokens(response, *user, code.scope, code.nonce, refreshToken);
    }
    // refresh takes mutex_ on its own.
    lock.unlock();
    if (grantType == "refresh_token")
        return refresh(request, response);
    oauthError(response, 400, "unsupported_grant_type", "The grant type is not supported.");
}

void IdentityProvider::refresh(const httplib::Request& request, httplib::Response& response)
{
    platform::MutexLock lock(mutex_);
    auto found = refreshTokens_.find(param(request, "refresh_token"));
    if (found == refreshTokens_.end()) {
        lock.unlock();
        return oauthError(response, 400, "invalid_grant", "The refresh token is invalid or expired.");
    }
    // A copy is taken because the erase below can destroy the entry it came from.
    auto grant = found->second;
    if (grant.consumed) {
        // Someone holds a token that was already replaced: the legitimate
        // holder or a thief, there is no telling, so neither keeps the grant.
        std::erase_if(refreshTokens_, [&](const auto& entry) { return entry.second.grantId == grant.grantId; });
        lock.unlock();
        return oauthError(response, 400, "invalid_grant", "The refresh token is invalid or expired.");
    }
    // A refresh may narrow the scope of the new access token, never widen the grant.
    auto scope = grant.scope;
    if (request.has_param("scope")) {
        auto granted = scopeWords(grant.scope);
        // Each requested word must be in the grant: with a grant of "openid offline_access",
        // "openid" passes but "openid email" fails.
        for (const auto& word : scopeWords(param(request, "scope"))) {
            if (std::find(granted.begin(), granted.end(), word) == granted.end()) {
                lock.unlock();
                return oauthError(response, 400, "invalid_scope", "The requested scope exceeds the granted scope.");
            }
        }
        // A scope parameter of only spaces keeps the full granted scope.
        if (!scopeWords(param(request, "scope")).empty())
            scope = param(request, "scope");
    }
    // Without rotation the same token is returned and stays usable.
    auto refreshToken = found->first;
    if (options_.rotateRefreshTokens) {
        found->second.consumed = true;
        // The replacement keeps the full granted scope and grantId, not the narrowed scope.
        refreshToken = issueRefreshTokenLocked(grant.username, grant.scope, grant.grantId);
    }
    // The shape is copied under the lock because setRefreshAnswerShape may change it at any time.
    auto shape = refreshAnswerShape_;
    lock.unlock();
    answerTokens(response, *userNamed(grant.username), scope, std::nullopt, refreshToken, shape);
}

void IdentityProvider::answerTokens(httplib::Response& response, const IdentityUser& user, const std::string& scope,
    const std::optional<std::string>& nonce, const std::optional<std::string>& refreshToken, RefreshAnswerShape shape)
{
    auto now = this->now();
    std::chrono::seconds lifetime;
    {
        platform::MutexLock lock(mutex_);
        // Read under the lock because setTokenLifetime may run at the same time.
        lifetime = tokenLifetime_;
    }
    // iat and exp come from the same instant, so with a lifetime of 3600 exp is iat plus 3600.
    auto issuedAt = epochSeconds(now);
    auto expiresAt = epochSeconds(now + lifetime);

    nlohmann::json scopes = nlohmann::json::array();
    std::istringstream words(scope);
    for (std::string word; words >> word;)
        scopes.push_back(word);
    // The access token uses the username as sub and the issuer as audience; the ID token uses
    // user.subject and the client id.
    nlohmann::json access { { "ver", 1 }, { "jti", "AT." + TokenSigner::randomToken(12) }, { "iss", issuer() },
        { "aud", issuer() }, { "sub", user.username }, { "uid", user.subject }, { "cid", options_.clientId },
        { "scp", scopes }, { "iat", issuedAt }, { "exp", expiresAt } };
    nlohmann::json identity { { "ver", 1 }, { "jti", "ID." + TokenSigner::randomToken(12) }, { "iss", issuer() },
        { "aud", options_.clientId }, { "sub", user.subject }, { "name", user.name },
        { "preferred_username", user.username }, { "amr", { "pwd" } }, { "idp", "brantwick" }, { "iat", issuedAt },
        { "exp", expiresAt }, { "auth_time", issuedAt } };
    if (!user.email.empty())
        identity["email"] = user.email;
    // refresh passes no nonce, so refreshed ID tokens carry none.
    if (nonce && !nonce->empty())
        identity["nonce"] = *nonce;

    nlohmann::json answer { { "token_type", "Bearer" }, { "access_token", signer_.sign(access) }, { "scope", scope } };
    if (shape.includesLifetime)
        answer["expires_in"] = lifetime.count();
    // A refresh narrowed to a scope without openid gets no ID token.
    if (shape.includesIdToken && hasScope(scope, "openid"))
        answer["id_token"] = signer_.sign(identity);
    if (refreshToken)
        answer["refresh_token"] = *refreshToken;
    replyJson(response, 200, answer.dump());
}

void IdentityProvider::revoke(const httplib::Request& request, httplib::Response& response)
{
    if (param(request, "client_id") != options_.clientId)
        return oauthError(response, 401, "invalid_client", "Client authentication failed.");
    if (param(request, "token").empty())
        return oauthError(response, 400, "invalid_request", "The token is missing.");
    {
        platform::MutexLock lock(mutex_);
        // Only refresh tokens are tracked, so revoking an access token changes nothing, and other
        // tokens of the same grant stay active.
        refreshTokens_.erase(param(request, "token"));
    }
    // Unknown tokens are answered the same way, so the answer tells nothing.
    response.status = 200;
}

void IdentityProvider::logout(const httplib::Request& request, httplib::Response& response) const
{
    auto hint = param(request, "id_token_hint");
    if (!hint.empty()) {
        auto claims = signer_.verify(hint);
        // The hint must verify with this signer and name this issuer.
        if (!claims || claims->value("iss", "") != issuer()) {
            page(response, 400, messagePage("Bad request", "The ID token hint was not issued by this provider."));
            return;
        }
    }
    auto target = param(request, "post_logout_redirect_uri");
    if (target.empty()) {
        page(response, 200, messagePage("Signed out", "You are signed out."));
        return;
    }
    const auto& allowed = options_.postLogoutRedirectUris;
    // An empty allow-list accepts any target address.
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), target) == allowed.end()) {
        page(response, 400, messagePage("Bad request", "The address after logout is not registered for this client."));
        return;
    }
    auto state = param(request, "state");
    // state is added only when the request supplied one.
    redirect(response, state.empty() ? target : withQuery(target, { { "state", state } }));
}

void IdentityProvider::oauthError(
    httplib::Response& response, int status, const std::string& error, const std::string& description) const
{
    replyJson(response, status, nlohmann::json { { "error", error }, { "error_description", description } }.dump());
}

// Linear search where the first match wins; the pointer into options_.users lives as long as the
// provider.
const IdentityUser* IdentityProvider::userNamed(const std::string& username) const
{
    for (const auto& user : options_.users) {
        if (user.username == username)
            return &user;
    }
    return nullptr;
}

} // namespace devstack
