/*
 * Drives the whole application through its scene lifecycle on the simulated phone and checks what
 * the scene delegate does. The checks cover the window it builds, when the access card advertises
 * as the application becomes active or resigns, which addresses reach the pay-callback router, and
 * what the first entry into the background does to the persistent store. The fixture registers a
 * plain view controller under "ViewController". It records the raw address of each pay-callback
 * notification in the order posted. Its destructor removes that observer, so later tests do not
 * append to a vector that no longer exists.
 */
#include "ShellFixture.h"

#include "TOLVEN/SceneDelegate.h"
#include "TOLVEN/home/PayCallbackRouter.h"
#include "lumitrex/CardError.h"
#include "lumitrex/Error.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NotificationCenter.h"

using namespace tolven;
using namespace tolven::testing;
using platform::ui::Application;

namespace {

constexpr const char* started = "모바일 카드 시작";
constexpr const char* stopped = "모바일 카드 종료";

class SceneLifecycleTest : public ShellTest {
protected:
    SceneLifecycleTest()
    {
        // Anything that asks the class registry for "ViewController" from here on gets a plain
        // platform view controller.
        platform::ui::ClassRegistry::shared().registerViewController(
            "ViewController", [] { return std::make_shared<platform::ui::ViewController>(); });
        callbackObserver = platform::NotificationCenter::defaultCenter().addObserver(
            PayCallbackRouter::notificationName, [this](const platform::Notification& notification) {
                // std::any_cast throws if a notification under this name carries an object that is
                // not a PayCallback, so every posted callback must hold one.
                callbacks.push_back(std::any_cast<PayCallback>(notification.object).rawURL);
            });
    }
    ~SceneLifecycleTest() override { platform::NotificationCenter::defaultCenter().removeObserver(callbackObserver); }

    std::shared_ptr<SceneDelegate> sceneDelegate()
    {
        const auto& scenes = Application::shared().connectedScenes();
        // Null before launch, when no scene is connected, or when the first scene's delegate is
        // not a SceneDelegate.
        return scenes.empty() ? nullptr : std::dynamic_pointer_cast<SceneDelegate>(scenes.front()->delegate());
    }

    platform::NotificationCenter::Token callbackObserver;
    std::vector<std::string> callbacks;
};

} // namespace

TEST_F(SceneLifecycleTest, LaunchConnectsALightSceneAndTheCardRunsOnlyWhileItIsActive)
{
    lumitrex::MobileCard::sharedInstance().setData(kCardNumber, kCardNumber);
    // The card's radio reports its state before the scene comes.
    env.runUntilIdle();
    launch();
    auto delegate = sceneDelegate();
    ASSERT_TRUE(delegate);
    ASSERT_TRUE(delegate->window);
    EXPECT_EQ(delegate->window->overrideUserInterfaceStyle(), platform::ui::UserInterfaceStyle::light);
    EXPECT_TRUE(delegate->window->rootViewController());
    EXPECT_EQ(appDelegate->configurationForConnecting(Application::shared(), "role").name, "Default Configuration");
    EXPECT_TRUE(callbacks.empty());

    // Advertising starts only after virtual time passes; 300 ms is enough for the phone to
    // advertise and for the start line to be logged exactly once.
    env.fastForwardBy(300ms);
    EXPECT_TRUE(phoneAdvertises());
    EXPECT_EQ(count(started), 1u);

    Application::shared().resignActive();
    env.fastForwardBy(1s);
    EXPECT_FALSE(phoneAdvertises());
    // The stop line is the last console line after resigning, so nothing is logged after it.
    EXPECT_EQ(console.back(), stopped);

    Application::shared().becomeActive();
    env.fastForwardBy(300ms);
    EXPECT_TRUE(phoneAdvertises());
    // Each activation logs its own start line, so the second activation brings the count to two.
    EXPECT_EQ(count(started), 2u);
}

TEST_F(SceneLifecycleTest, ActivationWithTheCardRunningOrBluetoothOff)
{
    auto& card = lumitrex::MobileCard::sharedInstance();
    card.setData(kCardNumber, kCardNumber);
    env.runUntilIdle();
    launch();
    env.fastForwardBy(300ms);
    Application::shared().resignActive();

    // Already advertising: not started again, and still logged.
    card.startAdvertising();
    env.fastForwardBy(300ms);
    // The card already advertises before the activation below, which must log the start line
    // without starting the card again.
    ASSERT_TRUE(card.isAdvertising());
    console.clear();
    Application::shared().becomeActive();
    // The console holds only the start line after activation: a card that is already running adds
    // no error and no second line.
    EXPECT_EQ(console, std::vector<std::string> { started });

    // Bluetooth off: only the error line.
    Application::shared().resignActive();
    simulateBluetoothState(platform::ManagerState::poweredOff);
    console.clear();
    Application::shared().becomeActive();
    ASSERT_EQ(console.size(), 1u);
    // With Bluetooth off, the single line is the state name, " : ", and the description of the
    // card's poweredOff error, and the card does not advertise.
    EXPECT_EQ(
        console[0], "poweredOff : " + lumitrex::errorDescription(make_error_code(lumitrex::CardError::poweredOff)));
    EXPECT_FALSE(card.isAdvertising());

    // Switched on again: the next activation starts the card.
    Application::shared().resignActive();
    // Each state change goes through simulateBluetoothState, which drains the run loop so the card
    // sees the new state before the next activation.
    simulateBluetoothState(platform::ManagerState::poweredOn);
    console.clear();
    Application::shared().becomeActive();
    env.fastForwardBy(300ms);
    EXPECT_EQ(console, std::vector<std::string> { started });
    EXPECT_TRUE(phoneAdvertises());

    // Resigning logs the stop also when nothing ran.
    Application::shared().resignActive();
    Application::shared().becomeActive();
    // Bluetooth goes off while the scene is active, so the resign below finds nothing running, yet
    // it still logs exactly the stop line.
    simulateBluetoothState(platform::ManagerState::poweredOff);
    console.clear();
    Application::shared().resignActive();
    EXPECT_EQ(console, std::vector<std::string> { stopped });
}

TEST_F(SceneLifecycleTest, AddressesReachTheRouterOnceAtConnectionAndWhileRunning)
{
    // An address given at launch reaches the router once, during the scene's connection, and not
    // again later.
    launch({ "tolven://payment?result=success" });
    EXPECT_EQ(callbacks, std::vector<std::string> { "tolven://payment?result=success" });

    // An address opened while the application runs is routed as well, after the launch one.
    Application::shared().open("tolven://result?result=cancel");
    env.runUntilIdle();
    EXPECT_EQ(callbacks.size(), 2u);
    EXPECT_EQ(callbacks.back(), "tolven://result?result=cancel");

    // An empty set of URL contexts posts no callback, so the count stays at two.
    sceneDelegate()->sceneOpenURLContexts(*Application::shared().connectedScenes().front(), {});
    EXPECT_EQ(callbacks.size(), 2u);
}

TEST_F(SceneLifecycleTest, ASceneThatIsNoWindowSceneIsLeftAlone)
{
    SceneDelegate delegate;
    platform::ui::Scene scene;
    // A bare Scene that is not a window scene gets no window, and the address it connects with is
    // not routed.
    delegate.sceneWillConnect(scene, { { { "tolven://payment?result=success" } } });
    EXPECT_FALSE(delegate.window);
    EXPECT_TRUE(callbacks.empty());
}

TEST_F(SceneLifecycleTest, TheFirstEntryIntoTheBackgroundCreatesTheContainerAndSavesNothing)
{
    launch();
    // The store's path comes from the delegate's container name; the file must not exist until the
    // first background entry.
    auto store = platform::PersistentContainer::defaultStoreURL(AppDelegate::containerName);
    EXPECT_FALSE(std::filesystem::exists(store));
    Application::shared().enterBackground();
    EXPECT_TRUE(std::filesystem::exists(store));
    EXPECT_EQ(count(stopped), 1u);
    // The view context has no changes, so the background entry has nothing to save.
    EXPECT_FALSE(appDelegate->persistentContainer().viewContext().hasChanges());
}

TEST_F(SceneLifecycleTest, AStoreThatIsNoDatabaseIsReportedAndTheApplicationGoesOn)
{
    auto store = platform::PersistentContainer::defaultStoreURL(AppDelegate::containerName);
    // 2048 bytes of 'x' fill the store's path, so opening it as a database fails.
    ASSERT_TRUE(platform::writeFileAtomically(store, std::string(2048, 'x')));
    launch();
    Application::shared().enterBackground();
    auto line = std::find_if(
        console.begin(), console.end(), [](const std::string& l) { return l.starts_with("Unresolved error "); });
    ASSERT_NE(line, console.end());
    EXPECT_NE(line->find("file is not a database"), std::string::npos) << *line;
    // The logged line carries the store's path in the form ", {path = <path>".
    EXPECT_NE(line->find(", {path = " + store.string()), std::string::npos) << *line;

    // The size is still 2048 bytes: the failure is reported and the file is left as it was.
    EXPECT_EQ(std::filesystem::file_size(store), 2048u);
}
