/*
 * Keeps OpenID Connect tokens in the keychain as JSON text, one item per token identifier, plus
 * one item naming the default identifier. A map of weak pointers hands out a single Credential per
 * identifier while anyone holds it, so storing, finding and refreshing reach the same object.
 * Lookups that find nothing give empty results. Other keychain failures and unreadable stored text
 * throw OidcError with storageFailed.
 */
#include "platform/oidc/CredentialStore.h"

#include "platform/security/Keychain.h"

#include <nlohmann/json.hpp>

namespace platform {

namespace {

constexpr const char* defaultAccount = "default";

OidcError storageError(const std::string& what, OSStatus status)
{
    return { OidcError::Code::storageFailed, what + " (keychain status " + std::to_string(status) + ").", {} };
}

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return { text.begin(), text.end() };
}

// The token as stored text; nothing when a value in it is not UTF-8, which
// JSON cannot hold (a configuration read from a damaged property list).
std::optional<std::string> storedText(const Token& token)
{
    try {
        return token.toJson().dump();
    } catch (const nlohmann::json::type_error&) {
        return std::nullopt;
    }
}

GenericPasswordQuery tokenQuery(const std::string& id)
{
    return { CredentialStore::tokenService, id, SynchronizableMatch::any };
}

GenericPasswordQuery defaultQuery()
{
    return { CredentialStore::defaultService, defaultAccount, SynchronizableMatch::any };
}

GenericPasswordItem itemFor(const char* service, const std::string& account, const std::string& value)
{
    return { service, account, bytesOf(value), KeychainAccessibility::afterFirstUnlockThisDeviceOnly, false };
}

// The stored token under `id`; nothing when none is stored.
std::optional<Token> readToken(const std::string& id)
{
    std::optional<GenericPasswordItem> item;
    auto status = Keychain::standard().copyMatching(tokenQuery(id), item);
    if (status == errSecItemNotFound)
        return std::nullopt;
    if (status != errSecSuccess)
        throw storageError("The stored credential could not be read", status);
    try {
        // A parse failure, a Token::fromJson failure and an item whose token names another
        // identifier all become the same damaged-item error.
        auto token = Token::fromJson(nlohmann::json::parse(item->data.begin(), item->data.end()));
        if (token.id != id)
            throw std::invalid_argument("identifier mismatch");
        return token;
    } catch (const std::exception&) {
        throw storageError("The stored credential is damaged", errSecDecode);
    }
}

std::optional<std::string> readDefaultId()
{
    std::optional<GenericPasswordItem> item;
    auto status = Keychain::standard().copyMatching(defaultQuery(), item);
    if (status == errSecItemNotFound)
        return std::nullopt;
    if (status != errSecSuccess)
        throw storageError("The default credential could not be read", status);
    return std::string(item->data.begin(), item->data.end());
}

} // namespace

CredentialStore& CredentialStore::shared()
{
    static CredentialStore store;
    return store;
}

std::shared_ptr<Credential> CredentialStore::liveCredential(const Token& token)
{
    MutexLock lock(mutex_);
    // Drops entries whose credential every holder has released, so the map does not keep dead
    // identifiers.
    std::erase_if(live_, [](const auto& entry) { return entry.second.expired(); });
    // When the identifier is new, the subscript adds an empty entry, which is filled just below.
    if (auto existing = live_[token.id].lock())
        return existing;
    auto credential = std::make_shared<Credential>(token);
    live_[token.id] = credential;
    return credential;
}

std::shared_ptr<Credential> CredentialStore::storeCredential(const Token& token)
{
    if (token.id.empty())
        throw OidcError { OidcError::Code::storageFailed, "A token without an identifier cannot be stored.", {} };
    auto value = storedText(token);
    if (!value)
        throw OidcError { OidcError::Code::storageFailed, "A token with text that is not UTF-8 cannot be stored.", {} };
    auto& keychain = Keychain::standard();
    auto status = keychain.addItem(itemFor(tokenService, token.id, *value));
    // Storing an identifier again overwrites its item instead of failing.
    if (status == errSecDuplicateItem)
        status = keychain.updateItem(tokenQuery(token.id), bytesOf(*value));
    if (status != errSecSuccess)
        throw storageError("The credential could not be stored", status);

    status = keychain.addItem(itemFor(defaultService, defaultAccount, token.id));
    // A duplicate means some default is already marked, and that mark stays. So only the first
    // credential stored while none is marked becomes the default.
    if (status != errSecSuccess && status != errSecDuplicateItem)
        throw storageError("The default credential could not be marked", status);

    // A credential already in memory takes the stored token.
    auto credential = liveCredential(token);
    // This matters for an object already in memory; a newly made one holds this token already.
    credential->replaceToken(token);
    return credential;
}

std::shared_ptr<Credential> CredentialStore::defaultCredential()
{
    try {
        auto id = readDefaultId();
        // A storage failure, whether reading the mark or the token it names, yields nullptr here
        // instead of a throw.
        return id ? findCredentialById(*id) : nullptr;
    } catch (const OidcError&) {
        return nullptr;
    }
}

std::shared_ptr<Credential> CredentialStore::findCredentialById(const std::string& id)
{
    {
        MutexLock lock(mutex_);
        // A credential already in memory is returned without reading the keychain.
        if (auto found = live_.find(id); found != live_.end()) {
            if (auto existing = found->second.lock())
                return existing;
        }
    }
    // The lock is not held across the keychain read. liveCredential relocks and returns any
    // credential another thread made in the meantime.
    auto token = readToken(id);
    return token ? liveCredential(*token) : nullptr;
}

void CredentialStore::deleteCredential(const Credential& credential)
{
    auto id = credential.id();
    auto& keychain = Keychain::standard();
    auto status = keychain.deleteItem(tokenQuery(id));
    if (status != errSecSuccess && status != errSecItemNotFound)
        throw storageError("The credential could not be removed", status);
    {
        MutexLock lock(mutex_);
        // Holders of the removed object keep it, but later lookups no longer find it in memory.
        live_.erase(id);
    }
    // The default mark is removed only when it names this credential. A failure reading the mark
    // throws after the token item is already deleted.
    if (readDefaultId() == id) {
        status = keychain.deleteItem(defaultQuery());
        if (status != errSecSuccess && status != errSecItemNotFound)
            throw storageError("The default credential could not be unmarked", status);
    }
}

// Only an update is attempted, never an add, so a deleted item is not recreated. The keychain
// status is ignored.
void CredentialStore::updateStoredToken(const Token& token)
{
    // Best effort: the refreshed token stays usable in memory even when the
    // store refuses it, and the next refresh writes again.
    if (auto value = storedText(token))
        Keychain::standard().updateItem(tokenQuery(token.id), bytesOf(*value));
}

} // namespace platform
