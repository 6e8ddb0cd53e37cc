/*
 * Keeps keychain items in the default collection of the desktop Secret Service, reached through
 * libsecret over the session bus. connect probes the bus for the service's name, then opens a
 * session and the default collection. It keeps both in a Connection whose mutex runs one call at a
 * time. Each operation asks the service whether the collection is locked, then searches by
 * service, account and, unless the query says any, synchronisation state. chooseStandardKeychain
 * moves the file keychain's items here and installs this keychain; otherwise it leaves the file in
 * use and says why on the console.
 */
#include "platform/security/secretservice/SecretServiceKeychain.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/Mutex.h"

#include <libsecret/secret.h>

namespace platform {

namespace {

constexpr const char* kSecretsName = "org.freedesktop.secrets";
// The timeout of each probe call to the bus daemon.
constexpr int kProbeTimeoutMs = 2000;

const SecretSchema* itemSchema()
{
    // Every attribute is a string. The entry with a null name ends the list, and the trailing
    // fields stay empty.
    static const SecretSchema schema {
        "com.brantwick.tolven.GenericPassword",
        SECRET_SCHEMA_NONE,
        {
            { "service", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "synchronizable", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "accessibility", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

constexpr std::pair<KeychainAccessibility, const char*> kAccessibilityNames[] {
    { KeychainAccessibility::whenUnlocked, "ak" },
    { KeychainAccessibility::afterFirstUnlock, "ck" },
    { KeychainAccessibility::whenUnlockedThisDeviceOnly, "aku" },
    { KeychainAccessibility::afterFirstUnlockThisDeviceOnly, "cku" },
};

const char* nameOf(KeychainAccessibility accessibility)
{
    for (auto [value, name] : kAccessibilityNames)
        if (value == accessibility)
            return name;
    return "ak";
}

// Unlike the file keychain, an unknown or missing name reads as whenUnlocked instead of failing.
KeychainAccessibility accessibilityNamed(const char* name)
{
    for (auto [value, known] : kAccessibilityNames)
        if (name && std::string(name) == known)
            return value;
    return KeychainAccessibility::whenUnlocked;
}

// Attributes of a query; an identity when `synchronizable` is not "any".
GHashTable* attributesOf(const std::string& service, const std::string& account, SynchronizableMatch synchronizable)
{
    // The table owns copies of its keys and values and frees them with g_free.
    GHashTable* attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(attributes, g_strdup("service"), g_strdup(service.c_str()));
    g_hash_table_insert(attributes, g_strdup("account"), g_strdup(account.c_str()));
    // Leaving synchronizable out lets one search match items in either state; "true" and "false"
    // are the stored spellings.
    if (synchronizable != SynchronizableMatch::any)
        g_hash_table_insert(attributes, g_strdup("synchronizable"),
            g_strdup(synchronizable == SynchronizableMatch::synchronizable ? "true" : "false"));
    return attributes;
}

// Whether `name` has an owner on `bus`, or can be started there.
bool nameIsOffered(GDBusConnection* bus, const char* name)
{
    auto ask = [&](const char* method, const char* type) -> GVariant* {
        // Only NameHasOwner takes the name as a parameter. A call that fails or times out answers
        // nullptr, which counts as not offered.
        return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            method, std::string(method) == "NameHasOwner" ? g_variant_new("(s)", name) : nullptr, G_VARIANT_TYPE(type),
            G_DBUS_CALL_FLAGS_NONE, kProbeTimeoutMs, nullptr, nullptr);
    };
    bool offered = false;
    if (GVariant* owned = ask("NameHasOwner", "(b)")) {
        gboolean has = FALSE;
        g_variant_get(owned, "(b)", &has);
        offered = has;
        g_variant_unref(owned);
    }
    if (offered)
        return true;
    // A name with no owner still counts when the bus can start its service on demand.
    if (GVariant* activatable = ask("ListActivatableNames", "(as)")) {
        GVariantIter* iter = nullptr;
        const gchar* candidate = nullptr;
        g_variant_get(activatable, "(as)", &iter);
        while (g_variant_iter_next(iter, "&s", &candidate))
            offered = offered || std::string(candidate) == name;
        g_variant_iter_free(iter);
        g_variant_unref(activatable);
    }
    return offered;
}

} // namespace

struct SecretServiceKeychain::Connection {
    SecretService* service = nullptr;
    SecretCollection* collection = nullptr;
    // libsecret's synchronous calls are run one at a time.
    Mutex mutex;

    ~Connection()
    {
        if (collection)
            g_object_unref(collection);
        if (service)
            g_object_unref(service);
    }

    // Asks the service (not a cached property) whether the collection is locked.
    std::optional<bool> locked() const REQUIRES(mutex)
    {
        // A property read that fails gives nullopt; a value that is not a boolean counts as
        // unlocked.
        GVariant* reply = g_dbus_proxy_call_sync(G_DBUS_PROXY(collection), "org.freedesktop.DBus.Properties.Get",
            g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
            nullptr);
        if (!reply)
            return std::nullopt;
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        bool isLocked = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
        g_variant_unref(value);
        g_variant_unref(reply);
        return isLocked;
    }

    // The collection's items matching `attributes` (taken), with their secrets
    // when `load`; the status when that is not possible.
    OSStatus search(GHashTable* attributes, bool load, GList*& items) const REQUIRES(mutex)
    {
        // attributes is unreffed on every path, so callers hand over a fresh table. items stays
        // null unless the search succeeds.
        items = nullptr;
        auto lockedNow = locked();
        if (!lockedNow) {
            g_hash_table_unref(attributes);
            return errSecNotAvailable;
        }
        if (*lockedNow) {
            g_hash_table_unref(attributes);
            return errSecInteractionNotAllowed;
        }
        GError* error = nullptr;
        // ALL returns every match rather than only the first; LOAD_SECRETS also fetches each
        // item's secret.
        auto flags = static_cast<SecretSearchFlags>(
            SECRET_SEARCH_ALL | (load ? SECRET_SEARCH_LOAD_SECRETS : SECRET_SEARCH_NONE));
        items = secret_collection_search_sync(collection, itemSchema(), attributes, flags, nullptr, &error);
        g_hash_table_unref(attributes);
        if (error) {
            g_error_free(error);
            return errSecNotAvailable;
        }
        return errSecSuccess;
    }
};

std::unique_ptr<SecretServiceKeychain> SecretServiceKeychain::connect(std::string& problem)
{
    GError* error = nullptr;
    // Each step can fail, writing its reason to problem and returning null: no session bus, no
    // service name offered, no session, or no default collection.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        problem = std::string("no session bus (") + error->message + ")";
        g_error_free(error);
        return nullptr;
    }
    bool offered = nameIsOffered(bus, kSecretsName);
    // The probe connection is dropped; libsecret opens its own.
    g_object_unref(bus);
    if (!offered) {
        problem = "no Secret Service on the session bus";
        return nullptr;
    }
    auto connection = std::make_unique<Connection>();
    connection->service
        = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!connection->service) {
        problem = std::string("the Secret Service does not answer (") + error->message + ")";
        g_error_free(error);
        return nullptr;
    }
    connection->collection = secret_collection_for_alias_sync(
        connection->service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    if (!connection->collection) {
        // Looking up the alias can fail without setting a GError, so both cases are handled.
        problem = error ? std::string("the Secret Service has no default collection (") + error->message + ")"
                        : "the Secret Service has no default collection";
        if (error)
            g_error_free(error);
        return nullptr;
    }
    return std::unique_ptr<SecretServiceKeychain>(new SecretServiceKeychain(std::move(connection)));
}

SecretServiceKeychain::SecretServiceKeychain(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection))
{
}

SecretServiceKeychain::~SecretServiceKeychain() = default;

OSStatus SecretServiceKeychain::add(const GenericPasswordItem& item)
{
    MutexLock lock(connection_->mutex);
    // The duplicate check uses the item's exact synchronisation state, the same identity the file
    // keychain uses.
    auto match = item.synchronizable ? SynchronizableMatch::synchronizable : SynchronizableMatch::notSynchronizable;
    GList* found = nullptr;
    if (auto status = connection_->search(attributesOf(item.service, item.account, match), false, found);
        status != errSecSuccess)
        return status;
    // Only whether anything matched matters, so the list is freed at once.
    bool exists = found != nullptr;
    g_list_free_full(found, g_object_unref);
    if (exists)
        return errSecDuplicateItem;

    GHashTable* attributes = attributesOf(item.service, item.account, match);
    // Accessibility is stored as an attribute but never searched on.
    g_hash_table_insert(attributes, g_strdup("accessibility"), g_strdup(nameOf(item.accessibility)));
    SecretValue* value = secret_value_new(reinterpret_cast<const gchar*>(item.data.data()),
        static_cast<gssize>(item.data.size()), "application/octet-stream");
    // For service db and account admin, the label reads "db (admin)".
    auto label = item.service + " (" + item.account + ")";
    GError* error = nullptr;
    SecretItem* created = secret_item_create_sync(connection_->collection, itemSchema(), attributes, label.c_str(),
        value, SECRET_ITEM_CREATE_NONE, nullptr, &error);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    if (!created) {
        g_error_free(error);
        return errSecNotAvailable;
    }
    g_object_unref(created);
    return errSecSuccess;
}

OSStatus SecretServiceKeychain::copy(
    const GenericPasswordQuery& query, std::optional<GenericPasswordItem>& result) const
{
    MutexLock lock(connection_->mutex);
    GList* found = nullptr;
    if (auto status
        = connection_->search(attributesOf(query.service, query.account, query.synchronizable), true, found);
        status != errSecSuccess)
        return status;
    OSStatus status = errSecItemNotFound;
    // The loop stops at the first item whose secret was read, so the first match wins.
    for (GList* entry = found; entry && status == errSecItemNotFound; entry = entry->next) {
        auto* item = SECRET_ITEM(entry->data);
        SecretValue* secret = secret_item_get_secret(item);
        if (!secret) {
            // When no secret was loaded, a locked item gives errSecInteractionNotAllowed and
            // anything else errSecNotAvailable, and the search stops.
            status = secret_item_get_locked(item) ? errSecInteractionNotAllowed : errSecNotAvailable;
            break;
        }
        gsize length = 0;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(secret_value_get(secret, &length));
        GHashTable* attributes = secret_item_get_attributes(item);
        auto* synchronizable = static_cast<const char*>(g_hash_table_lookup(attributes, "synchronizable"));
        auto* accessibility = static_cast<const char*>(g_hash_table_lookup(attributes, "accessibility"));
        // Service and account come from the query, which the search matched exactly.
        // Synchronisation is true only when the attribute reads "true".
        result = GenericPasswordItem { query.service, query.account, std::vector<std::uint8_t>(bytes, bytes + length),
            accessibilityNamed(accessibility), synchronizable && std::string(synchronizable) == "true" };
        g_hash_table_unref(attributes);
        secret_value_unref(secret);
        status = errSecSuccess;
    }
    g_list_free_full(found, g_object_unref);
    return status;
}

OSStatus SecretServiceKeychain::update(const GenericPasswordQuery& query, const std::vector<std::uint8_t>& data)
{
    MutexLock lock(connection_->mutex);
    GList* found = nullptr;
    if (auto status
        = connection_->search(attributesOf(query.service, query.account, query.synchronizable), false, found);
        status != errSecSuccess)
        return status;
    // With no match the value is still made and freed, and nothing is written.
    OSStatus status = found ? errSecSuccess : errSecItemNotFound;
    SecretValue* value = secret_value_new(
        reinterpret_cast<const gchar*>(data.data()), static_cast<gssize>(data.size()), "application/octet-stream");
    // Stops at the first failing item; items updated before it keep their new data.
    for (GList* entry = found; entry && status == errSecSuccess; entry = entry->next) {
        GError* error = nullptr;
        if (!secret_item_set_secret_sync(SECRET_ITEM(entry->data), value, nullptr, &error)) {
            g_error_free(error);
            status = errSecNotAvailable;
        }
    }
    secret_value_unref(value);
    g_list_free_full(found, g_object_unref);
    return status;
}

OSStatus SecretServiceKeychain::remove(const GenericPasswordQuery& query)
{
    MutexLock lock(connection_->mutex);
    GList* found = nullptr;
    if (auto status
        = connection_->search(attributesOf(query.service, query.account, query.synchronizable), false, found);
        status != errSecSuccess)
        return status;
    OSStatus status = found ? errSecSuccess : errSecItemNotFound;
    // Stops at the first failing item; items deleted before it stay deleted.
    for (GList* entry = found; entry && status == errSecSuccess; entry = entry->next) {
        GError* error = nullptr;
        if (!secret_item_delete_sync(SECRET_ITEM(entry->data), nullptr, &error)) {
            g_error_free(error);
            status = errSecNotAvailable;
        }
    }
    g_list_free_full(found, g_object_unref);
    return status;
}

bool SecretServiceKeychain::moveItemsFrom(FileKeychain& file, std::string& problem)
{
    std::vector<GenericPasswordItem> items;
    // A missing file reads as no items.
    if (auto status = file.allItems(items); status != errSecSuccess) {
        problem = "the file cannot be read (status " + std::to_string(status) + ")";
        return false;
    }
    for (const auto& item : items) {
        auto status = addItem(item);
        // The file is what the application wrote last: its data wins.
        if (status == errSecDuplicateItem) {
            auto match
                = item.synchronizable ? SynchronizableMatch::synchronizable : SynchronizableMatch::notSynchronizable;
            // Only the data is replaced; the existing item keeps its accessibility.
            status = updateItem({ item.service, item.account, match }, item.data);
        }
        // The first failure stops the move. Items moved before it stay in the service, and the
        // file is left whole.
        if (status != errSecSuccess) {
            problem = status == errSecInteractionNotAllowed
                ? "the default collection is locked"
                : "the Secret Service refused an item (status " + std::to_string(status) + ")";
            return false;
        }
    }
    // The file is removed only once every item is in the service, and only when it held any.
    if (!items.empty() && !file.removeStore()) {
        problem = "the file cannot be removed";
        return false;
    }
    return true;
}

void chooseStandardKeychain()
{
    FileKeychain file;
    std::string problem;
    auto keychain = SecretServiceKeychain::connect(problem);
    if (!keychain) {
        console("Keychain: " + problem + "; items stay in " + file.file().string());
        return;
    }
    if (!keychain->moveItemsFrom(file, problem)) {
        console("Keychain: items stay in " + file.file().string() + ": moving them to the Secret Service failed ("
            + problem + ")");
        return;
    }
    // release hands the keychain to install, which does not own it, so it stays for the rest of
    // the process.
    Keychain::install(keychain.release());
    console("Keychain: items in the Secret Service's default collection");
}

} // namespace platform
