/*
 * Keeps generic-password items as a property-list array in one file. Every operation goes through
 * withLockedItems. It takes an advisory flock on a sibling ".lock" file, shared for reads and
 * exclusive for changes, then sweeps temporaries once per path and process. It then reads and
 * decodes the whole file and runs the operation's body on the list. Bodies that change items
 * rewrite the whole list with writeFileAtomically. A file that fails to read or decode stops the
 * operation before its body runs, so it is not rewritten.
 */
#include "platform/security/FileKeychain.h"

#include "platform/foundation/AppPaths.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/PropertyList.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>

namespace platform {

namespace {

// Maps each accessibility level to the short name stored in the file; nameOf and
// accessibilityNamed read the table in opposite directions.
constexpr std::array accessibilityNames {
    std::pair { KeychainAccessibility::whenUnlocked, "ak" },
    std::pair { KeychainAccessibility::afterFirstUnlock, "ck" },
    std::pair { KeychainAccessibility::whenUnlockedThisDeviceOnly, "aku" },
    std::pair { KeychainAccessibility::afterFirstUnlockThisDeviceOnly, "cku" },
};

const char* nameOf(KeychainAccessibility accessibility)
{
    for (auto [value, name] : accessibilityNames) {
        if (value == accessibility)
            return name;
    }
    // A value not in the table is written as "ak".
    return "ak";
}

std::optional<KeychainAccessibility> accessibilityNamed(const std::string& name)
{
    for (auto [value, known] : accessibilityNames) {
        if (name == known)
            return value;
    }
    // An unknown name makes decodeItem reject the item, and with it the whole store.
    return std::nullopt;
}

// Holds the store's advisory lock for one operation. flock locks belong to the
// open file description, so two threads of one process exclude each other too.
class StoreLock {
public:
    StoreLock(const std::filesystem::path& store, bool exclusive)
    {
        std::error_code error;
        // Creating the folder and making it owner-only may fail without effect here; only opening
        // the lock file decides whether the lock is held.
        std::filesystem::create_directories(store.parent_path(), error);
        if (!error)
            std::filesystem::permissions(store.parent_path(), std::filesystem::perms::owner_all, error);
        auto lockPath = store;
        lockPath += ".lock";
        // O_CLOEXEC keeps the descriptor, and with it the lock, out of child processes. Each
        // StoreLock opens its own descriptor, which is what lets flock exclude threads of one
        // process.
        fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return;
        // flock blocks until the lock is granted. A signal that interrupts the wait retries it;
        // any other error leaves the lock not held.
        while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~StoreLock()
    {
        // Closing the descriptor releases the lock.
        if (fd_ >= 0)
            ::close(fd_);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

using Items = std::vector<GenericPasswordItem>;

std::optional<GenericPasswordItem> decodeItem(const PlistValue& value)
{
    auto* fields = value.get<PlistValue::Dictionary>();
    if (!fields)
        return std::nullopt;
    auto field = [&](const char* key) -> const PlistValue* {
        auto found = fields->find(key);
        return found == fields->end() ? nullptr : &found->second;
    };
    auto* service = field("svce");
    auto* account = field("acct");
    auto* data = field("v_Data");
    auto* accessibility = field("pdmn");
    auto* synchronizable = field("sync");
    // Every field must be present with its type, or the item is not decoded. Other keys, such as
    // the "class" that encodeItem writes, are ignored.
    if (!service || !service->is<std::string>() || !account || !account->is<std::string>() || !data
        || !data->is<PlistValue::Data>() || !accessibility || !accessibility->is<std::string>() || !synchronizable
        || !synchronizable->is<bool>())
        return std::nullopt;
    auto level = accessibilityNamed(*accessibility->get<std::string>());
    if (!level)
        return std::nullopt;
    return GenericPasswordItem { *service->get<std::string>(), *account->get<std::string>(),
        *data->get<PlistValue::Data>(), *level, *synchronizable->get<bool>() };
}

PlistValue encodeItem(const GenericPasswordItem& item)
{
    return PlistValue(PlistValue::Dictionary {
        { "class", PlistValue("genp") },
        { "svce", PlistValue(item.service) },
        { "acct", PlistValue(item.account) },
        { "v_Data", PlistValue(item.data) },
        { "pdmn", PlistValue(nameOf(item.accessibility)) },
        { "sync", PlistValue(item.synchronizable) },
    });
}

// Reads the whole store. A missing file is an empty store; anything that is
// not a list of well-formed items is a damaged one.
OSStatus readItems(const std::filesystem::path& file, Items& items)
{
    // Cleared first, so no result carries items from an earlier read. On errSecDecode it may still
    // hold the items decoded before the bad one.
    items.clear();
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return error ? errSecIO : errSecSuccess;
    if (!std::filesystem::is_regular_file(file, error))
        return errSecIO;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return errSecIO;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        return errSecIO;
    auto parsed = parsePropertyList(bytes.str());
    auto* list = parsed ? parsed->get<PlistValue::Array>() : nullptr;
    // Bytes that do not parse, or a top level that is not an array, give errSecDecode.
    if (!list)
        return errSecDecode;
    for (const auto& value : *list) {
        auto item = decodeItem(value);
        if (!item)
            return errSecDecode;
        items.push_back(std::move(*item));
    }
    return errSecSuccess;
}

OSStatus writeItems(const std::filesystem::path& file, const Items& items)
{
    PlistValue::Array list;
    for (const auto& item : items)
        list.push_back(encodeItem(item));
    // The whole list is rewritten; a failed atomic write gives errSecIO.
    return writeFileAtomically(file, serializePropertyList(PlistValue(std::move(list)))) ? errSecSuccess : errSecIO;
}

// Clears what writes killed before their rename left beside `store`, the
// first time this process uses it.
void removeStaleTemporariesOnce(const std::filesystem::path& store)
{
    static Mutex sweptMutex;
    static std::set<std::filesystem::path> swept GUARDED_BY(sweptMutex);
    {
        MutexLock lock(sweptMutex);
        // insert's second member is false when this path was already swept. Paths compare by their
        // spelling, so two spellings of one file are each swept once. The sweep itself runs
        // outside the mutex.
        if (!swept.insert(store).second)
            return;
    }
    removeStaleTemporaries(store);
}

// Runs `body` on the stored items while the store is locked, shared for
// reads and exclusive for changes, so racing callers see whole operations.
template<typename Body> OSStatus withLockedItems(const std::filesystem::path& store, bool exclusive, Body body)
{
    StoreLock lock(store, exclusive);
    if (!lock.held())
        return errSecIO;
    // The sweep runs with the store lock held. Writers hold the exclusive lock, so no write of
    // this store is in progress while it runs.
    removeStaleTemporariesOnce(store);
    Items items;
    if (auto status = readItems(store, items); status != errSecSuccess)
        return status;
    return body(items);
}

} // namespace

FileKeychain::FileKeychain(std::filesystem::path file)
    : file_(std::move(file))
{
}

std::filesystem::path FileKeychain::file() const
{
    // Looked up on every call, so a keychain made without a file follows a data root that changes
    // later.
    return file_.empty() ? dataRoot() / "Library" / "Keychains" / "keychain.plist" : file_;
}

OSStatus FileKeychain::add(const GenericPasswordItem& item)
{
    auto store = file();
    return withLockedItems(store, true, [&](Items& items) {
        // Identity is service, account and synchronizable; data and accessibility do not count. A
        // duplicate returns without writing.
        for (const auto& existing : items) {
            if (existing.service == item.service && existing.account == item.account
                && existing.synchronizable == item.synchronizable)
                return errSecDuplicateItem;
        }
        items.push_back(item);
        return writeItems(store, items);
    });
}

OSStatus FileKeychain::copy(const GenericPasswordQuery& query, std::optional<GenericPasswordItem>& result) const
{
    return withLockedItems(file(), false, [&](Items& items) {
        // Items keep file order, so the first stored match wins. Moving out of the local list is
        // harmless, since it is discarded afterwards.
        for (auto& item : items) {
            if (queryMatches(query, item)) {
                result = std::move(item);
                return errSecSuccess;
            }
        }
        return errSecItemNotFound;
    });
}

OSStatus FileKeychain::update(const GenericPasswordQuery& query, const std::vector<std::uint8_t>& data)
{
    auto store = file();
    return withLockedItems(store, true, [&](Items& items) {
        bool found = false;
        for (auto& item : items) {
            // Every match gets the new data, and the list is then written once.
            if (queryMatches(query, item)) {
                item.data = data;
                found = true;
            }
        }
        return found ? writeItems(store, items) : errSecItemNotFound;
    });
}

OSStatus FileKeychain::remove(const GenericPasswordQuery& query)
{
    auto store = file();
    return withLockedItems(store, true, [&](Items& items) {
        // erase_if returns how many items it removed; zero gives errSecItemNotFound without
        // writing.
        auto removed = std::erase_if(items, [&](const auto& item) { return queryMatches(query, item); });
        return removed ? writeItems(store, items) : errSecItemNotFound;
    });
}

OSStatus FileKeychain::allItems(std::vector<GenericPasswordItem>& items) const
{
    return withLockedItems(file(), false, [&](Items& stored) {
        items = std::move(stored);
        return errSecSuccess;
    });
}

bool FileKeychain::removeStore()
{
    auto store = file();
    // The exclusive lock waits for running operations to finish. Removing a missing file is not an
    // error, so the answer is true when nothing was there and the lock was taken.
    StoreLock lock(store, true);
    std::error_code error;
    std::filesystem::remove(store, error);
    return lock.held() && !error;
}

} // namespace platform
