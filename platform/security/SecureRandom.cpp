/*
 * Fills a buffer with random bytes from getrandom, or from a source a test installed.
 */
#include "platform/security/SecureRandom.h"

#include "platform/foundation/Mutex.h"
#include "platform/security/testing/SecuritySeams.h"

#include <sys/random.h>

#include <cerrno>

namespace platform {

namespace {

Mutex sourceMutex;
std::function<OSStatus(std::span<std::uint8_t>)> testSource GUARDED_BY(sourceMutex);

OSStatus systemRandomBytes(std::span<std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        // getrandom may fill less than asked. The loop moves past what it got, retries after a
        // signal, and answers errSecIO on any other error.
        auto got = ::getrandom(bytes.data(), bytes.size(), 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errSecIO;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(got));
    }
    return errSecSuccess;
}

} // namespace

OSStatus secRandomCopyBytes(std::span<std::uint8_t> bytes)
{
    std::function<OSStatus(std::span<std::uint8_t>)> source;
    {
        MutexLock lock(sourceMutex);
        // Copied under the mutex and called outside it.
        source = testSource;
    }
    return source ? source(bytes) : systemRandomBytes(bytes);
}

void setSecureRandomSourceForTesting(std::function<OSStatus(std::span<std::uint8_t>)> source)
{
    MutexLock lock(sourceMutex);
    testSource = std::move(source);
}

} // namespace platform
