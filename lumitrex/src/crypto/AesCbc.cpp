/*
 * AES in CBC mode over OpenSSL, with the key length choosing AES-128, -192 or -256. The PKCS5 pair
 * builds a fresh context per call, always uses kLibraryIv, and returns bytes or an error text. The
 * no-padding path reuses per-thread contexts, takes the IV from the caller and needs whole 16-byte
 * blocks. It reports failure by logging to the console and returning false or empty bytes.
 */
#include "crypto/AesCbc.h"

#include "platform/foundation/Console.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

namespace lumitrex {

// Fixed IV for every encryptPkcs5 and decryptPkcs5 call, so equal plaintext under an equal key
// always gives equal ciphertext.
const std::array<std::uint8_t, 16> kLibraryIv {
    0x5c,
    0x1e,
    0x9a,
    0x7b,
    0x3d,
    0x2f,
    0x48,
    0xe6,
    0xa0,
    0xc4,
    0xb8,
    0xd2,
    0xf6,
    0xe1,
    0xa3,
    0xc7,
};

namespace {

constexpr std::size_t blockSize = 16;

struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using ContextPointer = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

// AES-128, -192 and -256 in CBC mode by key length, fetched once: fetching on
// every call costs more than the cipher itself.
const EVP_CIPHER* cipherForKeyLength(std::size_t length)
{
    // A function-local static is initialised once even when threads race; a fetch that fails
    // leaves a null entry, which then reads as an unsupported length.
    static const EVP_CIPHER* const ciphers[3] = {
        EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr),
        EVP_CIPHER_fetch(nullptr, "AES-192-CBC", nullptr),
        EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr),
    };
    switch (length) {
    case 16: return ciphers[0];
    case 24: return ciphers[1];
    case 32: return ciphers[2];
    default: return nullptr;
    }
}

std::string keyLengthRefusal(std::size_t length)
{
    return "invalid key size (" + std::to_string(length) + " bytes)";
}

// Takes the oldest queued error and clears the rest, so a stale error cannot show up in a later
// message; an empty queue yields the fallback text.
std::string takeOpenSslError(const char* fallback)
{
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return fallback;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// One no-padding encryption context per key length and thread, keyed again on
// every call; this keeps the packet build free of allocations.
class NoPaddingContexts {
public:
    EVP_CIPHER_CTX* forKeyLength(std::size_t length)
    {
        const EVP_CIPHER* cipher = cipherForKeyLength(length);
        if (!cipher)
            return nullptr;
        // Key lengths 16, 24 and 32 map to slots 0, 1 and 2; any other length has already returned
        // null above.
        auto& slot = contexts_[length / 8 - 2];
        if (!slot) {
            // The context is prepared for encryption with padding off but no key; key and IV are
            // supplied on each use.
            ContextPointer context(EVP_CIPHER_CTX_new());
            if (!context || !EVP_EncryptInit_ex2(context.get(), cipher, nullptr, nullptr, nullptr)
                || !EVP_CIPHER_CTX_set_padding(context.get(), 0))
                return nullptr;
            slot = std::move(context);
        }
        return slot.get();
    }

private:
    ContextPointer contexts_[3];
};

AesResult runPkcs5(bool encrypt, std::span<const std::uint8_t> input, std::span<const std::uint8_t> key)
{
    const EVP_CIPHER* cipher = cipherForKeyLength(key.size());
    if (!cipher)
        return { {}, keyLengthRefusal(key.size()) };
    ContextPointer context(EVP_CIPHER_CTX_new());
    if (!context || !EVP_CipherInit_ex2(context.get(), cipher, key.data(), kLibraryIv.data(), encrypt ? 1 : 0, nullptr))
        return { {}, takeOpenSslError("cannot set up the cipher") };
    // Leaves room for one extra block, because encryption with padding adds 1 to 16 bytes; for
    // example, 20 plain bytes become 32.
    Bytes output(input.size() + blockSize);
    int written = 0;
    int finalWritten = 0;
    if (!EVP_CipherUpdate(context.get(), output.data(), &written, input.data(), static_cast<int>(input.size()))
        || !EVP_CipherFinal_ex(context.get(), output.data() + written, &finalWritten))
        return { {}, takeOpenSslError(encrypt ? "encryption failed" : "decryption failed") };
    // Trims to what was written; decryption ends shorter than its input once the padding is
    // stripped.
    output.resize(static_cast<std::size_t>(written + finalWritten));
    return { std::move(output), std::nullopt };
}

} // namespace

bool encryptNoPaddingInto(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> key,
    const std::array<std::uint8_t, 16>& iv, std::span<std::uint8_t> out)
{
    thread_local NoPaddingContexts contexts;
    std::optional<std::string> refusal;
    // Looked up before the checks. For a bad key length it is null, and the first check reports
    // the length instead.
    EVP_CIPHER_CTX* context = contexts.forKeyLength(key.size());
    if (!cipherForKeyLength(key.size()))
        refusal = keyLengthRefusal(key.size());
    else if (plain.size() % blockSize != 0)
        refusal = "data is not a whole number of blocks (" + std::to_string(plain.size()) + " bytes)";
    else if (!context || out.size() < plain.size())
        refusal = "cannot set up the cipher";
    if (!refusal) {
        int written = 0;
        int finalWritten = 0;
        // Padding is off, so the final step writes nothing; the scratch block
        // only guards the output if it ever did.
        std::uint8_t scratch[2 * blockSize];
        // A null cipher keeps the one the context was created with, so only the key and IV change.
        if (EVP_EncryptInit_ex2(context, nullptr, key.data(), iv.data(), nullptr)
            && EVP_EncryptUpdate(context, out.data(), &written, plain.data(), static_cast<int>(plain.size()))
            && EVP_EncryptFinal_ex(context, scratch, &finalWritten) && finalWritten == 0
            && static_cast<std::size_t>(written) == plain.size())
            return true;
        refusal = takeOpenSslError("encryption failed");
    }
    // Every refusal, from the checks or from OpenSSL, ends here as one logged line.
    platform::console("AES encryption error: " + *refusal);
    return false;
}

Bytes encryptNoPadding(
    std::span<const std::uint8_t> plain, std::span<const std::uint8_t> key, const std::array<std::uint8_t, 16>& iv)
{
    // Without padding the output is exactly as long as the input. Any failure gives empty bytes,
    // and so does an empty input.
    Bytes cipher(plain.size());
    if (!encryptNoPaddingInto(plain, key, iv, cipher))
        return {};
    return cipher;
}

AesResult encryptPkcs5(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> key)
{
    return runPkcs5(true, plain, key);
}

AesResult decryptPkcs5(std::span<const std::uint8_t> cipher, std::span<const std::uint8_t> key)
{
    return runPkcs5(false, cipher, key);
}

} // namespace lumitrex
