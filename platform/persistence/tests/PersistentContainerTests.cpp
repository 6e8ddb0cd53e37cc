/*
 * Tests PersistentContainer against a real SQLite file under a TestEnvironment data folder. The
 * cases are: creating the store on load, saving only pending changes, refusing a file that is not
 * a database, keeping changes after a failed save, and waiting for a lock that another connection
 * holds briefly. OtherConnection plays another process, taking locks and counting rows. load
 * checks that the loading callback ran exactly once for the default store URL and hands back the
 * error it reported.
 */
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/persistence/PersistentContainer.h"
#include "platform/testing/Seams.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <thread>

using namespace platform;

namespace {

// The callback must have run by the time loadPersistentStores returns. calls checks that it ran
// once, and failure holds the error it reported, empty on success.
std::optional<PersistenceError> load(PersistentContainer& container)
{
    std::optional<PersistenceError> failure;
    int calls = 0;
    container.loadPersistentStores(
        [&](const PersistentStoreDescription& description, const std::optional<PersistenceError>& error) {
            EXPECT_EQ(description.url, PersistentContainer::defaultStoreURL(container.name()));
            failure = error;
            ++calls;
        });
    EXPECT_EQ(calls, 1);
    return failure;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A second connection to the store, as another process would hold it.
struct OtherConnection {
    explicit OtherConnection(const std::filesystem::path& path) { sqlite3_open(path.c_str(), &database); }
    ~OtherConnection() { sqlite3_close(database); }
    int count(const char* entity)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database, "SELECT count(*) FROM objects WHERE entity = ?1", -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, entity, -1, SQLITE_TRANSIENT);
        // Gives -1 when the query yields no row, as when the table is missing or the statement
        // cannot run.
        int rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        return rows;
    }
    sqlite3* database = nullptr;
};

} // namespace

TEST(PersistentContainer, CreatesItsStoreInTheDataFolderOnLoadAndSavesOnlyChanges)
{
    TestEnvironment env;
    PersistentContainer container("ZelMcard");
    auto url = PersistentContainer::defaultStoreURL("ZelMcard");
    // The store sits three folders below the data folder.
    EXPECT_EQ(url.parent_path().parent_path().parent_path(), env.dataFolder());
    EXPECT_FALSE(std::filesystem::exists(url));

    EXPECT_FALSE(load(container));
    EXPECT_TRUE(std::filesystem::exists(url));
    auto& context = container.viewContext();
    EXPECT_FALSE(context.hasChanges());
    // Saving with nothing pending must not throw.
    EXPECT_NO_THROW(context.save());

    context.insertObject("Visit", { { "door", PlistValue("A-1") } });
    EXPECT_TRUE(context.hasChanges());
    context.save();
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(OtherConnection(url).count("Visit"), 1);

    // A later launch finds the same store.
    PersistentContainer relaunched("ZelMcard");
    // Loading again must not write the saved row a second time.
    EXPECT_FALSE(load(relaunched));
    EXPECT_EQ(OtherConnection(url).count("Visit"), 1);
}

TEST(PersistentContainer, AFileThatIsNoDatabaseIsReportedAndLeftAlone)
{
    TestEnvironment env;
    auto url = PersistentContainer::defaultStoreURL("ZelMcard");
    // 4096 bytes of 'x' cannot begin a SQLite header, so opening fails with SQLITE_NOTADB.
    const std::string notADatabase(4096, 'x');
    ASSERT_TRUE(writeFileAtomically(url, notADatabase));

    PersistentContainer container("ZelMcard");
    auto failure = load(container);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, PersistenceError::Code::storeOpenFailed);
    EXPECT_NE(failure->description.find("file is not a database"), std::string::npos) << failure->description;
    EXPECT_EQ(failure->userInfo.at("path"), url.string());
    EXPECT_EQ(failure->userInfo.at("sqliteCode"), std::to_string(SQLITE_NOTADB));
    // userInfoDescription renders userInfo as a brace-enclosed dictionary.
    EXPECT_EQ(failure->userInfoDescription().front(), '{');

    auto& context = container.viewContext();
    context.insertObject("Visit", {});
    try {
        context.save();
        ADD_FAILURE() << "saved without a store";
    } catch (const PersistenceError& error) {
        EXPECT_EQ(error.code, PersistenceError::Code::noPersistentStore);
    }
    // The refused save keeps the object pending. The file stays byte for byte as written, because
    // creating the table failed before anything was written.
    EXPECT_TRUE(context.hasChanges());
    EXPECT_EQ(readFile(url), notADatabase);
}

TEST(PersistentContainer, AFailedSaveKeepsItsChangesForTheNextSave)
{
    TestEnvironment env;
    // A lock held past the wait: the store gives up after a short wait here.
    setStoreBusyTimeoutForTesting(std::chrono::milliseconds(20));
    // Restores the default timeout even when an ASSERT below returns early. The short timeout is
    // set before load because a store reads it when it opens.
    struct Restore {
        ~Restore() { setStoreBusyTimeoutForTesting(std::nullopt); }
    } restore;
    PersistentContainer container("ZelMcard");
    ASSERT_FALSE(load(container));
    auto& context = container.viewContext();
    context.insertObject("Visit", { { "door", PlistValue("A-1") } });

    OtherConnection other(PersistentContainer::defaultStoreURL("ZelMcard"));
    // The exclusive lock blocks the store's BEGIN IMMEDIATE, which gives up after 20 ms with
    // SQLITE_BUSY.
    ASSERT_EQ(sqlite3_exec(other.database, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        context.save();
        ADD_FAILURE() << "saved into a locked store";
    } catch (const PersistenceError& error) {
        EXPECT_EQ(error.code, PersistenceError::Code::saveFailed);
        EXPECT_EQ(error.userInfo.at("sqliteCode"), std::to_string(SQLITE_BUSY));
    }
    EXPECT_TRUE(context.hasChanges());

    // Once the lock is released the same changes save. Exactly one row exists, so the failed save
    // left nothing behind.
    sqlite3_exec(other.database, "ROLLBACK", nullptr, nullptr, nullptr);
    context.save();
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(other.count("Visit"), 1);
}

TEST(PersistentContainer, OpeningAndSavingWaitForALockAnotherConnectionHoldsForAMoment)
{
    TestEnvironment env;
    auto url = PersistentContainer::defaultStoreURL("ZelMcard");
    PersistentContainer first("ZelMcard");
    // The first container creates the file and table, so the other connection has a database to
    // lock.
    ASSERT_FALSE(load(first));
    OtherConnection other(url);
    // Another process holds the file's lock for a moment while this one works.
    auto holdBriefly = [&] {
        // The lock is taken on this thread before the helper thread starts, so the work that
        // follows surely meets it. The thread releases it after 100 ms, well within the default
        // 5000 ms wait.
        EXPECT_EQ(sqlite3_exec(other.database, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        return std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            sqlite3_exec(other.database, "ROLLBACK", nullptr, nullptr, nullptr);
        });
    };

    auto holder = holdBriefly();
    PersistentContainer second("ZelMcard");
    // Opening a second store must wait out the lock rather than fail.
    auto failure = load(second);
    holder.join();
    // gtest evaluates the streamed message only when the expectation fails, so failure is
    // dereferenced only when it holds an error.
    EXPECT_FALSE(failure) << failure->description;

    second.viewContext().insertObject("Visit", { { "door", PlistValue("A-1") } });
    holder = holdBriefly();
    // Saving must wait for the lock in the same way.
    EXPECT_NO_THROW(second.viewContext().save());
    holder.join();
    EXPECT_EQ(other.count("Visit"), 1);
}
