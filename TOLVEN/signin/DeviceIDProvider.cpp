/*
 * Keeps one random alphanumeric device identifier in the keychain under the provider's service and
 * account. getOrCreate reads the stored item first, and makes and adds a new identifier only when
 * none is found. A duplicate-item error on adding means another caller stored an item in between,
 * so that item is read back and returned. Reading and deleting match items of either
 * synchronization setting, so an item is found however it was stored.
 */
#include "TOLVEN/signin/DeviceIDProvider.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Utf8.h"
#include "platform/security/Keychain.h"
#include "platform/security/SecureRandom.h"

#include <array>
#include <vector>

namespace tolven {

namespace {

using platform::GenericPasswordQuery;
using platform::Keychain;
using platform::SynchronizableMatch;

// The 62 characters an identifier is drawn from, built on the first call only. makeRandomID's
// rejection bound of 248 holds only while there are exactly 62 of them.
const std::vector<char>& alphabet()
{
    static platform::Once once;
    static std::vector<char> characters;
    once.run([] {
        const std::string_view letters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        characters.assign(letters.begin(), letters.end());
    });
    return characters;
}

GenericPasswordQuery anySynchronizationQuery()
{
    return { DeviceIDProvider::service, DeviceIDProvider::account, SynchronizableMatch::any };
}

} // namespace

// A stored identifier is returned as it is, whatever its length; length only shapes a new one, and
// is checked before the keychain is read.
std::string DeviceIDProvider::getOrCreate(int length)
{
    if (length < 1 || length > 10)
        throw DeviceIDError::invalidLength();
    if (auto stored = loadDeviceID())
        return *stored;

    auto identifier = makeRandomID(length);
    try {
        saveDeviceID(identifier);
        return identifier;
    } catch (const DeviceIDError& error) {
        if (error.kind != DeviceIDError::Case::duplicateItem)
            throw;
    }
    // Another caller stored an item between our read and our add: theirs wins.
    // When even that item cannot be read, the new identifier still serves this
    // call although it is not stored.
    if (auto stored = loadDeviceID())
        return *stored;
    return identifier;
}

std::optional<std::string> DeviceIDProvider::loadDeviceID()
{
    std::optional<platform::GenericPasswordItem> item;
    auto status = Keychain::standard().copyMatching(anySynchronizationQuery(), item);
    if (status == platform::errSecItemNotFound)
        return std::nullopt;
    if (status != platform::errSecSuccess)
        throw DeviceIDError::unhandled(status);
    // An item whose bytes are not valid UTF-8 reads as absent. getOrCreate then tries to add a new
    // item, meets the duplicate and returns its unstored identifier.
    if (!item || !platform::isValidUtf8({ reinterpret_cast<const char*>(item->data.data()), item->data.size() }))
        return std::nullopt;
    return std::string(item->data.begin(), item->data.end());
}

std::string DeviceIDProvider::makeRandomID(int length)
{
    const auto& characters = alphabet();
    std::string identifier;
    if (length <= 0)
        return identifier;
    identifier.reserve(static_cast<std::size_t>(length));
    // Each pass draws one random byte, and the loop runs until length characters are accepted;
    // about 8 bytes in 256 are dropped.
    while (identifier.size() < static_cast<std::size_t>(length)) {
        std::array<std::uint8_t, 1> byte {};
        if (platform::secRandomCopyBytes(byte) != platform::errSecSuccess)
            throw DeviceIDError::randomFailed();
        // 248 = 4 × 62: dropping the bytes above keeps every character equally likely.
        if (byte[0] >= 248)
            continue;
        // Example: byte 75 gives index 75 % 62 = 13, the character 'D'. Byte 250 is dropped and
        // another byte is drawn.
        identifier.push_back(characters[byte[0] % characters.size()]);
    }
    return identifier;
}

void DeviceIDProvider::saveDeviceID(const std::string& identifier)
{
    platform::GenericPasswordItem item { service, account, { identifier.begin(), identifier.end() },
        platform::KeychainAccessibility::afterFirstUnlockThisDeviceOnly, false };
    auto status = Keychain::standard().addItem(item);
    if (status == platform::errSecDuplicateItem)
        throw DeviceIDError::duplicateItem();
    if (status != platform::errSecSuccess)
        throw DeviceIDError::unhandled(status);
}

void DeviceIDProvider::deleteDeviceID()
{
    auto status = Keychain::standard().deleteItem(anySynchronizationQuery());
    // An absent item counts as deleted, so deleting twice does not throw.
    if (status != platform::errSecSuccess && status != platform::errSecItemNotFound)
        throw DeviceIDError::unhandled(status);
}

} // namespace tolven
