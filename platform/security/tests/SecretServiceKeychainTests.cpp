// The keychain in the Secret Service, against gnome-keyring-daemon on a
// private session bus, unlocked by the test.
#include "platform/security/secretservice/SecretServiceKeychain.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/testing/PrivateBus.h"
#include "platform/testing/Seams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

using namespace platform;
using platform::testing::PrivateBus;

namespace {

// Copies the view's characters as bytes, embedded NULs included when the view's length covers
// them.
std::vector<std::uint8_t> bytes(std::string_view text)
{
    return { text.begin(), text.end() };
}

// Every item shares one service and one accessibility, so only account, data and synchronizable
// vary.
GenericPasswordItem item(std::string account, std::string_view value, bool synchronizable = false)
{
    return { "com.example.service", std::move(account), bytes(value),
        KeychainAccessibility::afterFirstUnlockThisDeviceOnly, synchronizable };
}

// SynchronizableMatch::any matches items in either synchronisation state.
GenericPasswordQuery query(std::string account, SynchronizableMatch synchronizable = SynchronizableMatch::any)
{
    return { "com.example.service", std::move(account), synchronizable };
}

// GLib keeps one session bus connection per process, so each test that uses
// one needs a process of its own, as CTest runs them; a second one in the
// same process is skipped.
bool claimTheSessionBus()
{
    // std::exchange returns the old value: the first call sees false and answers true, and each
    // later call in the process answers false.
    static bool claimed = false;
    return !std::exchange(claimed, true);
}

// gnome-keyring-daemon with its login collection unlocked, as this process's
// session bus. Skipped without dbus-daemon or gnome-keyring-daemon.
class SecretServiceKeychainTest : public ::testing::Test {
protected:
    SecretServiceKeychainTest()
    {
        // Collects console lines so a test can check what chooseStandardKeychain reports.
        setConsoleSinkForTesting([this](std::string_view line) { console.emplace_back(line); });
    }
    ~SecretServiceKeychainTest() override
    {
        // Uninstalls the standard keychain before the sink goes, so no test leaves one installed.
        Keychain::install(nullptr);
        setConsoleSinkForTesting({});
    }

    void SetUp() override
    {
        // The returned path is allocated or null; only its presence matters, so it is freed at
        // once.
        gchar* daemon = g_find_program_in_path("gnome-keyring-daemon");
        bool installed = daemon != nullptr;
        g_free(daemon);
        // Checked first, so the first test in a process takes the claim even if it is skipped for
        // want of a daemon.
        if (!claimTheSessionBus())
            GTEST_SKIP() << "needs a process of its own";
        if (!bus.available() || !installed)
            GTEST_SKIP() << "no private session bus with gnome-keyring-daemon: "
                         << (installed ? bus.problem() : "gnome-keyring-daemon is not installed");
        // Home, data and runtime folders sit inside the bus's folder so the daemon keeps its
        // keyring there; the runtime folder gets owner-only permissions.
        auto home = bus.folder() + "/home";
        std::filesystem::create_directories(home + "/run");
        std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
        ASSERT_TRUE(bus.spawn({ "gnome-keyring-daemon", "--foreground", "--components=secrets", "--unlock" },
            { "HOME=" + home, "XDG_DATA_HOME=" + home + "/data", "XDG_RUNTIME_DIR=" + home + "/run" }, "test-password"))
            << bus.problem();
        // Waits until the daemon owns the Secret Service name, so connect does not run before the
        // service answers.
        ASSERT_TRUE(bus.waitForName("org.freedesktop.secrets")) << bus.problem();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
        std::string problem;
        // The bus address is set just above because GLib keeps the session bus connection once
        // made.
        keychain = SecretServiceKeychain::connect(problem);
        ASSERT_TRUE(keychain) << problem;
    }

    void lockTheCollection()
    {
        // Calls the service's Lock method on the default alias over the test's own connection, as
        // another client would, with a 10000 ms timeout.
        GVariant* reply = g_dbus_connection_call_sync(bus.connection(), "org.freedesktop.secrets",
            "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
            g_variant_new_parsed("([objectpath '/org/freedesktop/secrets/aliases/default'],)"), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
        // A null reply means the call failed.
        ASSERT_TRUE(reply);
        g_variant_unref(reply);
    }

    TestEnvironment env;
    PrivateBus bus { PrivateBus::Kind::session };
    std::unique_ptr<SecretServiceKeychain> keychain;
    std::vector<std::string> console;
};

} // namespace

TEST_F(SecretServiceKeychainTest, KeepsTheStatusesThatCallersTellApart)
{
    std::optional<GenericPasswordItem> found;
    EXPECT_EQ(keychain->copyMatching(query("TOLVEN"), found), errSecItemNotFound);
    ASSERT_EQ(keychain->addItem(item("TOLVEN", "abc")), errSecSuccess);
    EXPECT_EQ(keychain->addItem(item("TOLVEN", "other")), errSecDuplicateItem);
    EXPECT_EQ(keychain->addItem(item("TOLVEN", "synced", true)), errSecSuccess)
        << "another synchronisation state is another item";

    ASSERT_EQ(keychain->copyMatching(query("TOLVEN", SynchronizableMatch::notSynchronizable), found), errSecSuccess);
    EXPECT_EQ(found, item("TOLVEN", "abc"));
    // Nine bytes with an embedded NUL must come back whole, so the secret must be carried as bytes
    // and not as a C string.
    ASSERT_EQ(keychain->updateItem(
                  query("TOLVEN", SynchronizableMatch::notSynchronizable), bytes(std::string_view("new\0bytes", 9))),
        errSecSuccess);
    ASSERT_EQ(keychain->copyMatching(query("TOLVEN", SynchronizableMatch::notSynchronizable), found), errSecSuccess);
    EXPECT_EQ(found->data, bytes(std::string_view("new\0bytes", 9)));

    EXPECT_EQ(keychain->updateItem(query("nobody"), bytes("x")), errSecItemNotFound);
    // Matching any state, this delete takes both the plain and the synchronised TOLVEN items, so
    // the next delete finds nothing.
    EXPECT_EQ(keychain->deleteItem(query("TOLVEN")), errSecSuccess);
    EXPECT_EQ(keychain->deleteItem(query("TOLVEN")), errSecItemNotFound);
    EXPECT_EQ(keychain->copyMatching(query("TOLVEN"), found), errSecItemNotFound);
}

TEST_F(SecretServiceKeychainTest, LockedCollectionAllowsNoInteractionAndKeepsTheFile)
{
    ASSERT_EQ(keychain->addItem(item("TOLVEN", "abc")), errSecSuccess);
    FileKeychain file;
    ASSERT_EQ(file.addItem(item("token", "refresh")), errSecSuccess);
    // Locked after both stores have an item, so the file has something that must not move.
    lockTheCollection();

    std::optional<GenericPasswordItem> found;
    EXPECT_EQ(keychain->copyMatching(query("TOLVEN"), found), errSecInteractionNotAllowed);
    EXPECT_EQ(keychain->addItem(item("new", "x")), errSecInteractionNotAllowed);
    EXPECT_EQ(keychain->updateItem(query("TOLVEN"), bytes("x")), errSecInteractionNotAllowed);
    EXPECT_EQ(keychain->deleteItem(query("TOLVEN")), errSecInteractionNotAllowed);

    // The collection is locked, so nothing moves, the file stays the keychain and the one console
    // line says why.
    chooseStandardKeychain();
    EXPECT_NE(&Keychain::standard(), keychain.get());
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find("locked"), std::string::npos) << console[0];
    ASSERT_EQ(Keychain::standard().copyMatching(query("token"), found), errSecSuccess) << "the file stays the keychain";
    EXPECT_EQ(found->data, bytes("refresh"));
}

TEST_F(SecretServiceKeychainTest, ItemsOfTheFileMoveOnceAndTheFileGoes)
{
    FileKeychain file;
    ASSERT_EQ(file.addItem(item("TOLVEN", "device")), errSecSuccess);
    ASSERT_EQ(file.addItem(item("token", "newer")), errSecSuccess);
    // token is in both stores with different data; the move replaces the collection's data with
    // the file's.
    ASSERT_EQ(keychain->addItem(item("token", "older")), errSecSuccess);

    chooseStandardKeychain();
    EXPECT_EQ(console, std::vector<std::string> { "Keychain: items in the Secret Service's default collection" });
    EXPECT_FALSE(std::filesystem::exists(file.file()));
    std::optional<GenericPasswordItem> found;
    ASSERT_EQ(Keychain::standard().copyMatching(query("TOLVEN"), found), errSecSuccess);
    EXPECT_EQ(found, item("TOLVEN", "device"));
    ASSERT_EQ(Keychain::standard().copyMatching(query("token"), found), errSecSuccess);
    EXPECT_EQ(found->data, bytes("newer")) << "the file's data is what the application wrote last";
    // install returns the keychain it replaces; this test takes it and deletes it.
    delete Keychain::install(nullptr);
}

TEST_F(SecretServiceKeychainTest, DamagedFileIsNotMovedAndStays)
{
    FileKeychain file;
    ASSERT_TRUE(writeFileAtomically(file.file(), "not a property list"));
    std::string problem;
    // The move fails before removing anything; problem carries the numeric errSecDecode status.
    EXPECT_FALSE(keychain->moveItemsFrom(file, problem));
    EXPECT_NE(problem.find(std::to_string(errSecDecode)), std::string::npos) << problem;
    EXPECT_TRUE(std::filesystem::exists(file.file()));
}

TEST(SecretServiceKeychainChoice, WithoutASecretServiceTheFileStays)
{
    TestEnvironment env;
    // A private bus with no Secret Service on it, so connect finds nothing.
    PrivateBus bus { PrivateBus::Kind::session };
    if (!claimTheSessionBus())
        GTEST_SKIP() << "needs a process of its own";
    if (!bus.available())
        GTEST_SKIP() << bus.problem();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    std::vector<std::string> console;
    setConsoleSinkForTesting([&](std::string_view line) { console.emplace_back(line); });
    chooseStandardKeychain();
    setConsoleSinkForTesting({});
    ASSERT_EQ(console.size(), 1u);
    // The one line names the file that keeps the items.
    EXPECT_EQ(
        console[0], "Keychain: no Secret Service on the session bus; items stay in " + FileKeychain().file().string());
    EXPECT_NE(dynamic_cast<FileKeychain*>(&Keychain::standard()), nullptr);
}
