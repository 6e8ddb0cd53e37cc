/*
 * Resolves the data folder on first use, unless setDataRoot set one first, and builds the
 * preferences, documents and temporary folders below it; the mutex lets any thread read or replace
 * it.
 */
#include "platform/foundation/AppPaths.h"

#include "platform/foundation/Mutex.h"

#include <cstdlib>

namespace platform {

namespace {

Mutex mutex;
std::filesystem::path configuredRoot GUARDED_BY(mutex);

std::filesystem::path defaultRoot()
{
    if (const char* explicitRoot = std::getenv("TOLVEN_DATA_HOME"); explicitRoot && *explicitRoot)
        return explicitRoot;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local/share/tolven";
    // With neither variable set, falls back to the system temporary folder.
    return std::filesystem::temp_directory_path() / "tolven";
}

} // namespace

std::filesystem::path dataRoot()
{
    MutexLock lock(mutex);
    // Setting an empty path makes the next call resolve the default again.
    if (configuredRoot.empty())
        configuredRoot = defaultRoot();
    return configuredRoot;
}

void setDataRoot(std::filesystem::path root)
{
    MutexLock lock(mutex);
    configuredRoot = std::move(root);
}

std::filesystem::path preferencesFolder()
{
    return dataRoot() / "Library" / "Preferences";
}

std::filesystem::path documentsFolder()
{
    return dataRoot() / "Documents";
}

std::filesystem::path temporaryFolder()
{
    return dataRoot() / "tmp";
}

} // namespace platform
