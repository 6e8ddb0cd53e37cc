#include "platform/web/WebViewConfiguration.h"

#include "platform/foundation/AppPaths.h"

#include <map>
#include <mutex>

namespace platform {

std::shared_ptr<WebsiteDataStore> WebsiteDataStore::defaultDataStore()
{
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::shared_ptr<WebsiteDataStore>> stores;
    std::lock_guard lock(mutex);
    auto folder = dataRoot() / "WebKit";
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
