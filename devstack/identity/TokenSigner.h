#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace devstack {

// An RS256 key: signs JWTs and publishes its public half as a JSON Web Key
// Set. Its key id is the key's thumbprint, so a kept key keeps its id.
class TokenSigner {
public:
    // Without `keyFile`, a new key for this process only. With it, the key
    // kept there (an RSA key of at least 2048 bits in PEM), so that tokens
    // signed before a restart still verify; when the file is missing, or was
    // read and holds no usable key, a new key is stored there, written whole
    // or not at all and readable by the owner only. Throws std::runtime_error
    // when the key cannot be made or stored, and when the file is there but
    // cannot be read (it is left as it is).
    explicit TokenSigner(const std::optional<std::filesystem::path>& keyFile = std::nullopt);
    ~TokenSigner();
    TokenSigner(const TokenSigner&) = delete;
    TokenSigner& operator=(const TokenSigner&) = delete;

    const std::string& keyId() const { return keyId_; }
    // Set when the key file held no usable key and a new one replaced it: one
    // line that says which file and why.
    const std::optional<std::string>& keyReplaced() const { return keyReplaced_; }

    // header.body.signature, with "alg" "RS256" and this key's "kid".
    std::string sign(const nlohmann::json& claims) const;
    // The claims of a JWT this signer made; nothing for any other text.
    std::optional<nlohmann::json> verify(const std::string& jwt) const;

    nlohmann::json jwks() const;

    static std::string base64Url(const std::string& bytes);
    static std::optional<std::string> fromBase64Url(const std::string& text);
    // Base64url of `byteCount` random bytes, for codes and opaque tokens.
    static std::string randomToken(std::size_t byteCount = 32);
    static std::string sha256(const std::string& bytes);

private:
    struct Key;
    std::unique_ptr<Key> key_;
    std::string keyId_;
    std::optional<std::string> keyReplaced_;
};

} // namespace devstack
