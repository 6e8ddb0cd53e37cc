/*
 * Keeps rows in one SQLite table, objects, with an autoincrement id, an entity name and an
 * attribute blob. open creates the folder, opens or creates the file, sets how long the connection
 * waits for another connection's lock, and creates the table; it turns each failure into a
 * PersistenceError with code storeOpenFailed. insertRows appends a batch of rows in one
 * transaction and reports its failures as saveFailed. storeError gives every failure the same
 * shape: a message ending in SQLite's reason, and userInfo holding path, sqliteCode and
 * sqliteMessage.
 */
#include "platform/persistence/sqlite/SqliteStore.h"

#include "platform/persistence/PersistenceError.h"

#include "platform/persistence/testing/PersistenceSeams.h"

#include <sqlite3.h>

#include <atomic>

namespace platform {

namespace {

// How long opening or saving waits for another connection's lock (another
// process's, say) before it reports "database is locked". SQLite waits on
// its own, in real time.
constexpr std::chrono::milliseconds kBusyTimeout { 5000 };
// Read once per open, so a changed value reaches only stores opened afterwards. Being atomic, it
// can be changed while other threads open stores.
std::atomic<std::chrono::milliseconds> busyTimeout { kBusyTimeout };

PersistenceError storeError(PersistenceError::Code code, const std::string& what, const std::filesystem::path& path,
    sqlite3* database, int status)
{
    // With a connection, its last error message is used; without one, the generic text for the
    // status code.
    std::string reason = database ? sqlite3_errmsg(database) : sqlite3_errstr(status);
    return { code, what + ": " + reason + ".",
        { { "path", path.string() }, { "sqliteCode", std::to_string(status) }, { "sqliteMessage", reason } } };
}

// Runs `statements` and throws the failure of the first that fails.
void execute(sqlite3* database, const char* statements, PersistenceError::Code code, const std::string& what,
    const std::filesystem::path& path)
{
    int status = sqlite3_exec(database, statements, nullptr, nullptr, nullptr);
    if (status != SQLITE_OK)
        throw storeError(code, what, path, database, status);
}

} // namespace

std::unique_ptr<SqliteStore> SqliteStore::open(const std::filesystem::path& path)
{
    const std::string what = "The persistent store could not be opened";
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        throw PersistenceError { PersistenceError::Code::storeOpenFailed, what + ": " + error.message() + ".",
            { { "path", path.string() } } };

    sqlite3* database = nullptr;
    int status = sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The store is made before the status is checked. When opening fails, the throw below unwinds
    // it, and its destructor closes the handle SQLite can return even on failure.
    std::unique_ptr<SqliteStore> store(new SqliteStore(database, path));
    if (status != SQLITE_OK)
        throw storeError(PersistenceError::Code::storeOpenFailed, what, path, database, status);
    sqlite3_busy_timeout(database, static_cast<int>(busyTimeout.load().count()));
    // The first statement reads the file's header, so a file that is not a
    // database fails here, before anything is written to it.
    execute(database,
        "CREATE TABLE IF NOT EXISTS objects ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " entity TEXT NOT NULL,"
        " attributes BLOB NOT NULL)",
        PersistenceError::Code::storeOpenFailed, what, path);
    return store;
}

SqliteStore::SqliteStore(sqlite3* database, std::filesystem::path path)
    : database_(database)
    , path_(std::move(path))
{
}

SqliteStore::~SqliteStore()
{
    sqlite3_close_v2(database_);
}

void SqliteStore::insertRows(const std::vector<Row>& rows)
{
    const std::string what = "The changes could not be saved";
    const auto code = PersistenceError::Code::saveFailed;
    // IMMEDIATE takes the write lock at the start. A lock held elsewhere is waited for and, past
    // the timeout, fails here as SQLITE_BUSY before any row is inserted; no transaction began, so
    // nothing is rolled back.
    execute(database_, "BEGIN IMMEDIATE", code, what, path_);
    sqlite3_stmt* statement = nullptr;
    int status = sqlite3_prepare_v2(
        database_, "INSERT INTO objects (entity, attributes) VALUES (?1, ?2)", -1, &statement, nullptr);
    // status holds the result of the previous step, or of prepare before the first row; a step
    // ends in SQLITE_DONE on success. A failed prepare stops before the first row, and a failed
    // step stops the rest. With no rows, an empty transaction is committed.
    for (const auto& row : rows) {
        if (status != SQLITE_OK && status != SQLITE_DONE)
            break;
        sqlite3_bind_text(
            statement, 1, row.entityName.data(), static_cast<int>(row.entityName.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(
            statement, 2, row.attributes.data(), static_cast<int>(row.attributes.size()), SQLITE_TRANSIENT);
        status = sqlite3_step(statement);
        // Reset lets the same statement run for the next row, whose bindings replace the old ones.
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    if (status == SQLITE_OK || status == SQLITE_DONE)
        status = sqlite3_exec(database_, "COMMIT", nullptr, nullptr, nullptr);
    if (status != SQLITE_OK && status != SQLITE_DONE) {
        // The error is built before ROLLBACK so that its message is the failing step's or
        // commit's, not the rollback's. Rolling back drops every row of the batch: two rows whose
        // second step fails leave the table as it was.
        auto failure = storeError(code, what, path_, database_, status);
        sqlite3_exec(database_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw failure;
    }
}

void setStoreBusyTimeoutForTesting(std::optional<std::chrono::milliseconds> timeout)
{
    busyTimeout = timeout.value_or(kBusyTimeout);
}

} // namespace platform
