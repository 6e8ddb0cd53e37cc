#include "devstack/identity/TokenSigner.h"

#include "devstack/server/KeptFile.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/net/JsonParsing.h"
#include "platform/oidc/Base64Url.h"

#include <openssl/bio.h>
#include <nlohmann/json.hpp>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace devstack {

struct TokenSigner::Key {
    EVP_PKEY* pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

namespace {

std::string bigNumberBytes(EVP_PKEY* key, const char* name)
{
    BIGNUM* number = nullptr;
    if (!EVP_PKEY_get_bn_param(key, name, &number))
        throw std::runtime_error("cannot read the signing key");
    std::string bytes(static_cast<std::size_t>(BN_num_bytes(number)), '\0');
    BN_bn2bin(number, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(number);
    return bytes;
}

// Why the key in `path` cannot be used; nothing when it was read into `key`
// or when there is no file at all.
std::optional<std::string> readKey(const std::filesystem::path& path, EVP_PKEY*& key)
{
    auto bytes = readKeptFile(path, "the identity provider's signing key");
    if (!bytes)
        return std::nullopt;
    std::unique_ptr<BIO, decltype(&BIO_free)> memory(
        BIO_new_mem_buf(bytes->data(), static_cast<int>(bytes->size())), &BIO_free);
    // No passphrase: without a callback OpenSSL would ask for one on the terminal, and the run would wait.
    auto noPassphrase = [](char*, int, int, void*) { return 0; };
    EVP_PKEY* read = memory ? PEM_read_bio_PrivateKey(memory.get(), nullptr, noPassphrase, nullptr) : nullptr;
    // What OpenSSL queued about the damage is not ours to report later.
    ERR_clear_error();
    if (!read)
        return "is damaged";
    // RS256 needs RSA, and a short key would be guessed.
    if (!EVP_PKEY_is_a(read, "RSA") || EVP_PKEY_get_bits(read) < 2048) {
        EVP_PKEY_free(read);
        return "is not an RSA key of 2048 bits or more";
    }
    key = read;
    return std::nullopt;
}

void storeKey(const std::filesystem::path& path, EVP_PKEY* key)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> memory(BIO_new(BIO_s_mem()), &BIO_free);
    char* data = nullptr;
    long length = 0;
    bool written = memory && PEM_write_bio_PrivateKey(memory.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1
        && (length = BIO_get_mem_data(memory.get(), &data)) > 0;
    std::error_code ignored;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ignored);
    if (!written || !platform::writeFileAtomically(path, std::string_view(data, static_cast<std::size_t>(length))))
        throw std::runtime_error("cannot store the signing key in " + path.string());
}

// The key's JWK members that its thumbprint covers, in the order and form
// that make the thumbprint the same wherever it is computed.
std::string thumbprintInput(EVP_PKEY* key)
{
    return nlohmann::json {
        { "e", TokenSigner::base64Url(bigNumberBytes(key, OSSL_PKEY_PARAM_RSA_E)) }, { "kty", "RSA" },
        { "n", TokenSigner::base64Url(bigNumberBytes(key, OSSL_PKEY_PARAM_RSA_N)) }
    }.dump();
}

} // namespace

TokenSigner::TokenSigner(const std::optional<std::filesystem::path>& keyFile)
    : key_(std::make_unique<Key>())
{
    if (keyFile) {
        auto unusable = readKey(*keyFile, key_->pkey);
        if (unusable)
            keyReplaced_ = "the identity provider's signing key in " + keyFile->string() + " " + *unusable
                + "; made a new one (ID tokens signed before no longer verify)";
    }
    if (!key_->pkey) {
        key_->pkey = EVP_RSA_gen(2048);
        if (!key_->pkey)
            throw std::runtime_error("cannot make the signing key");
        if (keyFile)
            storeKey(*keyFile, key_->pkey);
    }
    keyId_ = base64Url(sha256(thumbprintInput(key_->pkey)));
}

TokenSigner::~TokenSigner() = default;

std::string TokenSigner::base64Url(const std::string& bytes)
{
    return platform::base64UrlEncode({ reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size() });
}

std::optional<std::string> TokenSigner::fromBase64Url(const std::string& text)
{
    return platform::base64UrlDecode(text);
}

std::string TokenSigner::randomToken(std::size_t byteCount)
{
    std::string bytes(byteCount, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(byteCount)) != 1)
        throw std::runtime_error("no random bytes");
    return base64Url(bytes);
}

std::string TokenSigner::sha256(const std::string& bytes)
{
    std::string digest(SHA256_DIGEST_LENGTH, '\0');
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
        reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

std::string TokenSigner::sign(const nlohmann::json& claims) const
{
    nlohmann::json header { { "alg", "RS256" }, { "kid", keyId_ }, { "typ", "JWT" } };
    auto input = base64Url(header.dump()) + "." + base64Url(claims.dump());
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::size_t length = 0;
    std::string signature;
    bool ok = context && EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key_->pkey) == 1
        && EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(input.data()), input.size())
            == 1;
    if (ok) {
        signature.resize(length);
        ok = EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                 reinterpret_cast<const unsigned char*>(input.data()), input.size())
            == 1;
        signature.resize(length);
    }
    EVP_MD_CTX_free(context);
    if (!ok)
        throw std::runtime_error("cannot sign a token");
    return input + "." + base64Url(signature);
}

std::optional<nlohmann::json> TokenSigner::verify(const std::string& jwt) const
{
    auto lastDot = jwt.rfind('.');
    auto firstDot = jwt.find('.');
    if (firstDot == std::string::npos || lastDot == firstDot)
        return std::nullopt;
    auto input = jwt.substr(0, lastDot);
    auto signature = fromBase64Url(jwt.substr(lastDot + 1));
    auto body = fromBase64Url(jwt.substr(firstDot + 1, lastDot - firstDot - 1));
    if (!signature || !body)
        return std::nullopt;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool valid = context && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key_->pkey) == 1
        && EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
               reinterpret_cast<const unsigned char*>(input.data()), input.size())
            == 1;
    EVP_MD_CTX_free(context);
    if (!valid)
        return std::nullopt;
    auto claims = platform::parseJsonOrDiscarded(*body);
    if (claims.is_discarded() || !claims.is_object())
        return std::nullopt;
    return claims;
}

nlohmann::json TokenSigner::jwks() const
{
    return { { "keys",
        nlohmann::json::array({ {
            { "kty", "RSA" },
            { "alg", "RS256" },
            { "use", "sig" },
            { "kid", keyId_ },
            { "n", base64Url(bigNumberBytes(key_->pkey, OSSL_PKEY_PARAM_RSA_N)) },
            { "e", base64Url(bigNumberBytes(key_->pkey, OSSL_PKEY_PARAM_RSA_E)) },
        } }) } };
}

} // namespace devstack
