#pragma once

#include "platform/security/SecurityStatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class KeychainAccessibility {
    whenUnlocked,
    afterFirstUnlock,
    whenUnlockedThisDeviceOnly,
    afterFirstUnlockThisDeviceOnly,
};

// Which synchronisation state a query matches. Like the platform, a query that
// says nothing matches only items that are not synchronisable.
enum class SynchronizableMatch { notSynchronizable, synchronizable, any };

struct GenericPasswordItem {
    std::string service;
    std::string account;
    std::vector<std::uint8_t> data;
    KeychainAccessibility accessibility = KeychainAccessibility::whenUnlocked;
    bool synchronizable = false;

    bool operator==(const GenericPasswordItem&) const = default;
};

struct GenericPasswordQuery {
    std::string service;
    std::string account;
    SynchronizableMatch synchronizable = SynchronizableMatch::notSynchronizable;
};

// The generic-password class of the platform's keychain. An item is
// identified by service, account and synchronisation state. Every operation
// is synchronous and safe from any thread. The backends are the owner-only
// property-list file (FileKeychain) and the desktop session's Secret Service
// (SecretServiceKeychain).
class Keychain {
public:
    // The application's keychain: the installed one, else the property-list
    // file below the current data folder.
    static Keychain& standard();
    // Installs `keychain` (not owned; nullptr restores the file) as the
    // application's keychain and returns the one it replaced.
    static Keychain* install(Keychain* keychain);

    virtual ~Keychain() = default;

    // errSecDuplicateItem when an item with the same identity exists; an
    // existing item is never replaced.
    OSStatus addItem(const GenericPasswordItem& item);
    // The first item matching `query`, or errSecItemNotFound.
    OSStatus copyMatching(const GenericPasswordQuery& query, std::optional<GenericPasswordItem>& result) const;
    // Replaces the data of every matching item, or errSecItemNotFound.
    OSStatus updateItem(const GenericPasswordQuery& query, const std::vector<std::uint8_t>& data);
    // Removes every matching item, or errSecItemNotFound when none matched.
    OSStatus deleteItem(const GenericPasswordQuery& query);

    enum class Operation { add, copy, update, remove };

protected:
    virtual OSStatus add(const GenericPasswordItem& item) = 0;
    virtual OSStatus copy(const GenericPasswordQuery& query, std::optional<GenericPasswordItem>& result) const = 0;
    virtual OSStatus update(const GenericPasswordQuery& query, const std::vector<std::uint8_t>& data) = 0;
    virtual OSStatus remove(const GenericPasswordQuery& query) = 0;
};

// Whether `item` is one that `query` asks for.
bool queryMatches(const GenericPasswordQuery& query, const GenericPasswordItem& item);

} // namespace platform
