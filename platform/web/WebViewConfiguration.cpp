/*
 * Makes website data stores. The default store is cached per folder, so callers with the same data
 * root share one instance; every call for a non-persistent store makes a new one with no folder.
 */
#include "platform/web/WebViewConfiguration.h"

#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Mutex.h"

#include <map>

namespace platform {

std::shared_ptr<WebsiteDataStore> WebsiteDataStore::defaultDataStore()
{
    static Mutex mutex;
    static std::map<std::filesystem::path, std::shared_ptr<WebsiteDataStore>> stores GUARDED_BY(mutex);
    MutexLock lock(mutex);
    auto folder = dataRoot() / "WebKit";
    // `operator[]` inserts an empty entry on first use, which is then filled, so a changed
    // `dataRoot()` gets its own store.
    auto& store = stores[folder];
    if (!store)
        store.reset(new WebsiteDataStore(folder));
    return store;
}

std::shared_ptr<WebsiteDataStore> WebsiteDataStore::nonPersistentDataStore()
{
    return std::shared_ptr<WebsiteDataStore>(new WebsiteDataStore(std::nullopt));
}

} // namespace platform
