/*
 * Collects inserted objects in memory and writes them all to the SQLite store on save(). Each
 * object becomes one row holding its entity name and its attributes serialized as a property list.
 */
#include "platform/persistence/ManagedObjectContext.h"

#include "platform/persistence/PersistenceError.h"
#include "platform/persistence/sqlite/SqliteStore.h"

namespace platform {

void ManagedObjectContext::insertObject(std::string entityName, PlistValue::Dictionary attributes)
{
    inserted_.push_back({ std::move(entityName), std::move(attributes) });
}

void ManagedObjectContext::save()
{
    // Returning before the store check lets a context without a store save when there is nothing
    // to write.
    if (!hasChanges())
        return;
    if (!store_)
        throw PersistenceError { PersistenceError::Code::noPersistentStore,
            "This context has no persistent store to save to.", {} };
    std::vector<SqliteStore::Row> rows;
    rows.reserve(inserted_.size());
    for (const auto& object : inserted_)
        rows.push_back({ object.entityName, serializePropertyList(object.attributes) });
    store_->insertRows(rows);
    // Cleared only once insertRows has returned, so if it throws, the pending objects are kept for
    // a later save.
    inserted_.clear();
}

} // namespace platform
