/*
 * Tests the property-list file keychain through its public add, copy, update and delete calls,
 * each test starting from a fresh TestEnvironment and the FileKeychain built by the fixture. The
 * helpers build items and queries for one fixed service, so cases differ only by account, data and
 * synchronisation state. Tests that inject behaviour go through seams: the before-operation hook,
 * cleared in TearDown, and the atomic write's before-rename hook. The last test forks processes
 * that each run threads adding to one file, then checks from the parent that no add was lost.
 */
#include "platform/security/FileKeychain.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/testing/DamagedPropertyLists.h"
#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/testing/Seams.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

using namespace platform;

namespace {

// Copies the view's characters as bytes, with no terminator added; a view built with an explicit
// length keeps any embedded NULs.
std::vector<std::uint8_t> bytes(std::string_view text)
{
    return { text.begin(), text.end() };
}

// Every item shares one service and the afterFirstUnlockThisDeviceOnly accessibility, so two items
// built here differ only in account, data and synchronizable.
GenericPasswordItem item(std::string account, std::string_view value, bool synchronizable = false)
{
    return { "com.example.service", std::move(account), bytes(value),
        KeychainAccessibility::afterFirstUnlockThisDeviceOnly, synchronizable };
}

// Defaults to SynchronizableMatch::any, which matches an item in either synchronisation state.
GenericPasswordQuery query(std::string account, SynchronizableMatch synchronizable = SynchronizableMatch::any)
{
    return { "com.example.service", std::move(account), synchronizable };
}

// Reads in binary so the text compares byte for byte with what was written.
std::string contentsOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class KeychainTest : public ::testing::Test {
protected:
    // Clears the hook even when a test fails before clearing it itself, so it cannot fire during a
    // later test.
    void TearDown() override { setKeychainBeforeOperationHookForTesting({}); }

    // Declared before keychain, so it is constructed first and destroyed last; the store file lies
    // below its data folder.
    TestEnvironment env;
    FileKeychain keychain;
};

} // namespace

TEST_F(KeychainTest, AddCopyUpdateDeleteRoundTrip)
{
    std::optional<GenericPasswordItem> found;
    EXPECT_EQ(keychain.copyMatching(query("TOLVEN"), found), errSecItemNotFound);
    EXPECT_FALSE(found);

    ASSERT_EQ(keychain.addItem(item("TOLVEN", "abc")), errSecSuccess);
    ASSERT_EQ(keychain.copyMatching(query("TOLVEN"), found), errSecSuccess);
    EXPECT_EQ(found, item("TOLVEN", "abc"));

    // The same service, account and state is the same identity, so a second add is refused
    // whatever its data.
    EXPECT_EQ(keychain.addItem(item("TOLVEN", "other")), errSecDuplicateItem);
    ASSERT_EQ(keychain.updateItem(query("TOLVEN"), bytes("new")), errSecSuccess);
    ASSERT_EQ(keychain.copyMatching(query("TOLVEN"), found), errSecSuccess);
    EXPECT_EQ(found->data, bytes("new"));
    // An update replaces only the data; the accessibility given at add is kept.
    EXPECT_EQ(found->accessibility, KeychainAccessibility::afterFirstUnlockThisDeviceOnly);

    // An update never creates a missing item.
    EXPECT_EQ(keychain.updateItem(query("nobody"), bytes("x")), errSecItemNotFound);
    EXPECT_EQ(keychain.deleteItem(query("TOLVEN")), errSecSuccess);
    // The first delete removed the item, so a second finds nothing.
    EXPECT_EQ(keychain.deleteItem(query("TOLVEN")), errSecItemNotFound);
    EXPECT_EQ(keychain.copyMatching(query("TOLVEN"), found), errSecItemNotFound);
}

TEST_F(KeychainTest, StoreIsOwnerOnlyAndBelowTheDataFolder)
{
    ASSERT_EQ(keychain.addItem(item("TOLVEN", "abc")), errSecSuccess);
    auto file = keychain.file();
    // rfind with position 0 only looks for a match at the start, so it yields 0 only when the path
    // begins with the data folder's path.
    EXPECT_EQ(file.string().rfind(env.dataFolder().string(), 0), 0u);
    struct stat info { };
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Masks off the file-type bits so only permissions compare: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(KeychainTest, SynchronisationStateIsPartOfTheIdentityAndOfMatching)
{
    // Account A gets two items, differing only in synchronizable; both adds succeed, so the state
    // belongs to the identity.
    ASSERT_EQ(keychain.addItem(item("A", "local")), errSecSuccess);
    ASSERT_EQ(keychain.addItem(item("A", "synced", true)), errSecSuccess);
    ASSERT_EQ(keychain.addItem(item("B", "synced only", true)), errSecSuccess);

    struct Case {
        const char* account;
        SynchronizableMatch match;
        std::optional<std::string> value;
    };
    // B has only a synchronised item, so notSynchronizable finds nothing there while any finds it.
    const Case cases[] = {
        { "A", SynchronizableMatch::notSynchronizable, "local" },
        { "A", SynchronizableMatch::synchronizable, "synced" },
        { "B", SynchronizableMatch::notSynchronizable, std::nullopt },
        { "B", SynchronizableMatch::any, "synced only" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        std::optional<GenericPasswordItem> found;
        auto status = keychain.copyMatching(query(c.account, c.match), found);
        if (c.value) {
            ASSERT_EQ(status, errSecSuccess);
            EXPECT_EQ(found->data, bytes(*c.value));
        } else {
            EXPECT_EQ(status, errSecItemNotFound);
        }
    }

    // A delete for any state removes both items of the account.
    EXPECT_EQ(keychain.deleteItem(query("A")), errSecSuccess);
    std::optional<GenericPasswordItem> found;
    EXPECT_EQ(keychain.copyMatching(query("A"), found), errSecItemNotFound);
}

TEST_F(KeychainTest, DamagedStoreIsReportedAndLeftAsItWas)
{
    // A truncated list joins the shared damaged samples; each is written over the store, every
    // operation must answer errSecDecode, and the bytes must stay as written.
    auto samples = platform::testing::damagedPropertyLists();
    samples.push_back({ "cut short", "<?xml version=\"1.0\"?><plist><array><dict><key>svce</key>" });
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.name);
        ASSERT_TRUE(writeFileAtomically(keychain.file(), sample.bytes));
        std::optional<GenericPasswordItem> found;
        EXPECT_EQ(keychain.copyMatching(query("TOLVEN"), found), errSecDecode);
        EXPECT_EQ(keychain.addItem(item("TOLVEN", "abc")), errSecDecode);
        EXPECT_EQ(keychain.updateItem(query("TOLVEN"), bytes("x")), errSecDecode);
        EXPECT_EQ(keychain.deleteItem(query("TOLVEN")), errSecDecode);
        EXPECT_EQ(contentsOf(keychain.file()), sample.bytes);
    }
}

TEST_F(KeychainTest, FirstUseRemovesOnlyTheTemporariesOfKilledWrites)
{
    // Left by a process killed between writing the store and the rename.
    struct Killed { };
    std::filesystem::path temporary;
    // Throwing before the rename leaves the temporary on disk as a killed process would, and
    // records its path.
    setBeforeRenameHookForTesting([&](const std::filesystem::path& written) {
        temporary = written;
        throw Killed {};
    });
    EXPECT_THROW(writeFileAtomically(keychain.file(), "half-written"), Killed);
    setBeforeRenameHookForTesting(nullptr);
    auto folder = keychain.file().parent_path();
    // Names that resemble the store's temporaries without being one; the first operation must
    // leave every one of them.
    const std::string keptNames[] = { "keychain.plist.a1b2c3", ".other.plist.a1b2c3", ".keychain.plist.a1b2c" };
    for (const auto& name : keptNames)
        ASSERT_TRUE(writeFileAtomically(folder / name, "keep"));
    ASSERT_TRUE(std::filesystem::exists(temporary));

    std::optional<GenericPasswordItem> found;
    // The first operation on the store does the cleanup, and since the store file never got
    // written the answer is not found.
    EXPECT_EQ(keychain.copyMatching(query("TOLVEN"), found), errSecItemNotFound);
    EXPECT_FALSE(std::filesystem::exists(temporary));
    for (const auto& name : keptNames)
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
}

TEST_F(KeychainTest, UnreadableStoreAnswersAnIOError)
{
    // A folder where the file should be cannot be read as a file.
    std::filesystem::create_directories(keychain.file());
    std::optional<GenericPasswordItem> found;
    // A failure to read at the filesystem level answers errSecIO, distinct from errSecDecode for
    // contents that cannot be parsed.
    EXPECT_EQ(keychain.copyMatching(query("TOLVEN"), found), errSecIO);
    EXPECT_EQ(keychain.addItem(item("TOLVEN", "abc")), errSecIO);
}

TEST_F(KeychainTest, HookLetsAnotherCallerAddFirst)
{
    // A second keychain on the same file stands for another caller.
    FileKeychain other(keychain.file());
    setKeychainBeforeOperationHookForTesting([&](Keychain::Operation operation) {
        if (operation != Keychain::Operation::add)
            return;
        // Clears itself first because the hook is global: the other caller's addItem runs it too
        // and would otherwise recurse.
        setKeychainBeforeOperationHookForTesting({});
        EXPECT_EQ(other.addItem(item("TOLVEN", "theirs")), errSecSuccess);
    });
    // The hook runs before the store is locked, so the other add has already landed and this one
    // meets a duplicate; the earlier data stays.
    EXPECT_EQ(keychain.addItem(item("TOLVEN", "mine")), errSecDuplicateItem);
    std::optional<GenericPasswordItem> found;
    ASSERT_EQ(keychain.copyMatching(query("TOLVEN"), found), errSecSuccess);
    EXPECT_EQ(found->data, bytes("theirs"));
}

TEST_F(KeychainTest, ConcurrentWritersInSeveralProcessesAndThreadsLoseNothing)
{
    // 4 processes, 2 threads each, 15 items per thread: 120 distinct accounts.
    constexpr int processes = 4;
    constexpr int threadsPerProcess = 2;
    constexpr int itemsPerThread = 15;
    auto file = keychain.file();
    // Returns whether every add succeeded.
    auto writeAll = [&](int process) {
        // Atomic because every thread of the process may write it.
        std::atomic<bool> allAdded = true;
        std::vector<std::thread> threads;
        for (int t = 0; t < threadsPerProcess; ++t) {
            threads.emplace_back([&, t] {
                // Each thread has its own keychain object, so writers share nothing in memory,
                // only the file.
                FileKeychain store(file);
                for (int i = 0; i < itemsPerThread; ++i) {
                    // Process, thread and index make each account unique, such as "2-1-14" for
                    // process 2, thread 1, item 14.
                    auto account = std::to_string(process) + "-" + std::to_string(t) + "-" + std::to_string(i);
                    if (store.addItem(item(account, "v")) != errSecSuccess)
                        allAdded = false;
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        return allAdded.load();
    };

    std::vector<pid_t> children;
    // Starts at 1 because the parent itself writes as process 0.
    for (int p = 1; p < processes; ++p) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // _Exit ends the child without running exit handlers or destructors of the state
            // copied from the parent; the exit code carries whether every add succeeded.
            std::_Exit(writeAll(p) ? 0 : 1);
        }
        children.push_back(child);
    }
    EXPECT_TRUE(writeAll(0));
    for (auto child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // Runs only after every child has exited, so all 120 accounts must be in the file.
    for (int p = 0; p < processes; ++p) {
        for (int t = 0; t < threadsPerProcess; ++t) {
            for (int i = 0; i < itemsPerThread; ++i) {
                auto account = std::to_string(p) + "-" + std::to_string(t) + "-" + std::to_string(i);
                std::optional<GenericPasswordItem> found;
                EXPECT_EQ(keychain.copyMatching(query(account), found), errSecSuccess) << account;
            }
        }
    }
}
