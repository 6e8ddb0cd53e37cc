/*
 * Gives the path of an extra certificate authority file. A path set through
 * setExtraCertificateAuthorityFile takes precedence, and otherwise a non-empty environment
 * variable is used. Setting nullopt makes the environment variable count again.
 */
#include "platform/net/CertificateAuthorities.h"

#include "platform/foundation/Mutex.h"

#include <cstdlib>

namespace platform {

namespace {

Mutex mutex;
std::optional<std::filesystem::path> configured GUARDED_BY(mutex);

} // namespace

void setExtraCertificateAuthorityFile(std::optional<std::filesystem::path> path)
{
    MutexLock lock(mutex);
    configured = std::move(path);
}

std::optional<std::filesystem::path> extraCertificateAuthorityFile()
{
    {
        MutexLock lock(mutex);
        if (configured)
            return configured;
    }
    // The environment is read outside the lock, and an empty value counts as unset.
    if (const char* fromEnvironment = std::getenv("TOLVEN_EXTRA_CA_FILE"); fromEnvironment && *fromEnvironment)
        return std::filesystem::path(fromEnvironment);
    return std::nullopt;
}

} // namespace platform
