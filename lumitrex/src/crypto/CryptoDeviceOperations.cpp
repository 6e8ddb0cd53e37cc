/*
 * Card key and mobile key operations. They decrypt a Base64 card key under a fixed key, derive the
 * mobile key by encrypting the UID and its transformed copy under the card key, turn UID digit
 * pairs into hex, and format the packet timestamp. The timestamp cache is the only shared state;
 * it is created with the object and guarded by its mutex, so several threads may ask for
 * timestamps at once.
 */
#include "crypto/CryptoDeviceOperations.h"

#include "crypto/AesCbc.h"
#include "crypto/Base64.h"
#include "crypto/ByteTransforms.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/TimeZone.h"
#include "platform/foundation/Utf8.h"

#include <cstdio>

namespace lumitrex {

namespace {

constexpr std::string_view cardKeyDecryptionKey = "vond_qtrx_583940";

std::span<const std::uint8_t> utf8Bytes(std::string_view text)
{
    return { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
}

} // namespace

// Every packet build asks for the timestamp, several times a second; the text
// only changes with the second (or the device's time zone), so it is kept.
struct CryptoDeviceOperations::TimestampCache {
    platform::Mutex mutex;
    // ICU's formatter is not for several threads at once.
    platform::DateFormatter formatter GUARDED_BY(mutex) { "yyyyMMddHHmmss", "ko_KR_POSIX" };
    std::int64_t second GUARDED_BY(mutex) = 0;
    std::uint64_t zoneGeneration GUARDED_BY(mutex) = 0;
    std::string text GUARDED_BY(mutex);
};

CryptoDeviceOperations::CryptoDeviceOperations()
    : timestamps_(std::make_unique<TimestampCache>())
{
}

CryptoDeviceOperations::~CryptoDeviceOperations() = default;

std::string CryptoDeviceOperations::uidDigitsToHex(std::string_view digits) const
{
    // Any non-digit counts as 0.
    auto digitValue = [](char c) { return c >= '0' && c <= '9' ? c - '0' : 0; };
    std::string hex;
    hex.reserve(digits.size());
    // Each pair of decimal digits becomes one byte value in two upper-case hex digits: "1234"
    // gives 12 and 34, so "0C22". A last odd digit is dropped.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        char piece[3];
        std::snprintf(piece, sizeof piece, "%02X", digitValue(digits[i]) * 10 + digitValue(digits[i + 1]));
        hex.append(piece, 2);
    }
    return hex;
}

std::optional<std::string> CryptoDeviceOperations::decryptCardKey(std::string_view base64CardKey) const
{
    // Text that is not valid Base64 is decrypted as empty input rather than refused here.
    auto cipher = decodeBase64(base64CardKey).value_or(Bytes {});
    auto plain = decryptPkcs5(cipher, utf8Bytes(cardKeyDecryptionKey));
    if (plain.error) {
        platform::console("AES decryption error: " + *plain.error);
        return std::nullopt;
    }
    // Plaintext that is not valid UTF-8 gives no key and no log line.
    if (!platform::isValidUtf8({ reinterpret_cast<const char*>(plain.bytes.data()), plain.bytes.size() }))
        return std::nullopt;
    return std::string(plain.bytes.begin(), plain.bytes.end());
}

std::string CryptoDeviceOperations::deriveMobileKey(std::string_view uidHex, std::string_view cardKey) const
{
    auto uid = bytesFromHex(uidHex);
    // The plaintext is the UID bytes followed by their transformed copy, so an 8-byte UID gives
    // one 16-byte block. A 4-byte UID gives 8 bytes, which encryptNoPadding refuses, and the key
    // comes out as empty text.
    auto keyPlain = bytesFromHex(std::string(uidHex) + hexString(reverseBitsEachByte(uid)));
    // The card key is hex, so 32 digits give a 16-byte AES-128 key.
    return lowerHexString(encryptNoPadding(keyPlain, bytesFromHex(cardKey)));
}

std::string CryptoDeviceOperations::timestampString() const
{
    auto now = platform::clock().now();
    // Whole seconds since the epoch; floor keeps instants before the epoch in the right second.
    auto second = std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count();
    auto zoneGeneration = platform::timeZoneGeneration();
    auto& cache = *timestamps_;
    platform::MutexLock lock(cache.mutex);
    // The empty check forces formatting on the first call, even when the clock reads second 0 and
    // the generation is 0.
    if (cache.text.empty() || cache.second != second || cache.zoneGeneration != zoneGeneration) {
        cache.text = cache.formatter.string(now);
        cache.second = second;
        cache.zoneGeneration = zoneGeneration;
    }
    return cache.text;
}

} // namespace lumitrex
