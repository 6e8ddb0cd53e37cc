#pragma once

#include "platform/security/Keychain.h"

#include <filesystem>
#include <vector>

namespace platform {

// The keychain kept in one owner-only property-list file. Every operation
// holds an advisory lock on a file beside the store for its whole
// read-modify-write, so threads and processes sharing the store see each
// change whole. A store that cannot be read or decoded answers errSecIO or
// errSecDecode and is never overwritten. The first use of a store in a
// process clears the temporaries that killed writes of it left.
class FileKeychain final : public Keychain {
public:
    // A keychain kept in `file`; empty means the application's data folder,
    // looked up on every call.
    explicit FileKeychain(std::filesystem::path file = {});

    std::filesystem::path file() const;

    // Every item of the store, for moving them elsewhere.
    OSStatus allItems(std::vector<GenericPasswordItem>& items) const;
    // Removes the store, once its items live elsewhere.
    bool removeStore();

protected:
    OSStatus add(const GenericPasswordItem& item) override;
    OSStatus copy(const GenericPasswordQuery& query, std::optional<GenericPasswordItem>& result) const override;
    OSStatus update(const GenericPasswordQuery& query, const std::vector<std::uint8_t>& data) override;
    OSStatus remove(const GenericPasswordQuery& query) override;

private:
    std::filesystem::path file_;
};

} // namespace platform
