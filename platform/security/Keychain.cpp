/*
 * Implements the public keychain calls. Each one runs the before-operation test hook, then the
 * backend's virtual method. standard() answers the installed keychain or, when none is installed,
 * one process-wide FileKeychain at the default path.
 */
#include "platform/security/Keychain.h"

#include "platform/foundation/Mutex.h"
#include "platform/security/FileKeychain.h"
#include "platform/security/testing/SecuritySeams.h"

#include <atomic>

namespace platform {

namespace {

Mutex hookMutex;
std::function<void(Keychain::Operation)> beforeOperationHook GUARDED_BY(hookMutex);

void runBeforeOperationHook(Keychain::Operation operation)
{
    std::function<void(Keychain::Operation)> hook;
    {
        MutexLock lock(hookMutex);
        // The hook is copied under the mutex and run without it, so it may call the keychain or
        // replace the hook without deadlocking.
        hook = beforeOperationHook;
    }
    if (hook)
        hook(operation);
}

std::atomic<Keychain*> installedKeychain { nullptr };

} // namespace

Keychain& Keychain::standard()
{
    if (auto* keychain = installedKeychain.load())
        return *keychain;
    // Built on first use and kept for the whole process; installing another keychain does not
    // destroy it.
    static FileKeychain file;
    return file;
}

Keychain* Keychain::install(Keychain* keychain)
{
    // An atomic swap; nullptr makes standard() fall back to the file.
    return installedKeychain.exchange(keychain);
}

OSStatus Keychain::addItem(const GenericPasswordItem& item)
{
    runBeforeOperationHook(Operation::add);
    return add(item);
}

OSStatus Keychain::copyMatching(const GenericPasswordQuery& query, std::optional<GenericPasswordItem>& result) const
{
    // Cleared first, so a miss or a failure leaves no stale item.
    result.reset();
    runBeforeOperationHook(Operation::copy);
    return copy(query, result);
}

OSStatus Keychain::updateItem(const GenericPasswordQuery& query, const std::vector<std::uint8_t>& data)
{
    runBeforeOperationHook(Operation::update);
    return update(query, data);
}

OSStatus Keychain::deleteItem(const GenericPasswordQuery& query)
{
    runBeforeOperationHook(Operation::remove);
    return remove(query);
}

bool queryMatches(const GenericPasswordQuery& query, const GenericPasswordItem& item)
{
    if (item.service != query.service || item.account != query.account)
        return false;
    // For a synchronisable item, a notSynchronizable query fails, while synchronizable and any
    // both match.
    switch (query.synchronizable) {
    case SynchronizableMatch::notSynchronizable: return !item.synchronizable;
    case SynchronizableMatch::synchronizable: return item.synchronizable;
    case SynchronizableMatch::any: return true;
    }
    return false;
}

void setKeychainBeforeOperationHookForTesting(std::function<void(Keychain::Operation)> hook)
{
    MutexLock lock(hookMutex);
    beforeOperationHook = std::move(hook);
}

} // namespace platform
