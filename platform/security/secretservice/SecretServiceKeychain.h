#pragma once

#include "platform/security/FileKeychain.h"

#include <memory>
#include <string>

namespace platform {

// The keychain's items in the desktop session's Secret Service (GNOME
// Keyring, KWallet), through libsecret: one item per identity in the default
// collection, with the service, account, synchronisation state and
// accessibility as attributes and the data as the secret. Nothing here ever
// prompts: while the collection is locked every operation answers
// errSecInteractionNotAllowed, and a service that stops answering gives
// errSecNotAvailable.
class SecretServiceKeychain final : public Keychain {
public:
    // The Secret Service of the session bus when one answers and has a
    // default collection; nothing, with `problem` set, otherwise.
    static std::unique_ptr<SecretServiceKeychain> connect(std::string& problem);
    ~SecretServiceKeychain() override;

    // Moves every item of `file` here, replacing the data of items that are
    // here already, and removes the file once all are here. On any failure
    // the file stays as it was, and `problem` says why.
    bool moveItemsFrom(FileKeychain& file, std::string& problem);

protected:
    OSStatus add(const GenericPasswordItem& item) override;
    OSStatus copy(const GenericPasswordQuery& query, std::optional<GenericPasswordItem>& result) const override;
    OSStatus update(const GenericPasswordQuery& query, const std::vector<std::uint8_t>& data) override;
    OSStatus remove(const GenericPasswordQuery& query) override;

private:
    struct Connection;
    explicit SecretServiceKeychain(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> connection_;
};

// Chooses the application's keychain at start and says which in one console
// line: the Secret Service where the session offers one (after moving the
// property-list file's items into it), else the file. The chosen keychain
// stays installed until the process ends.
void chooseStandardKeychain();

} // namespace platform
