/*
 * Drives the shared Application through launch, state changes and URL opening, using a storyboard
 * and Info values the fixture writes into the test bundle. The fixture registers the screen class,
 * its outlet and action, and a scene delegate with the shared ClassRegistry, so the storyboard
 * JSON and the scene manifest can name them by string. Scene delegate callbacks and the
 * application's active and resign notifications go into one log, so tests can check the order the
 * two kinds of event arrive in. Observer tokens are kept so the destructor can remove every
 * observer the constructor added.
 */
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ApplicationMain.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/interface/ClassRegistry.h"
#include "platform/ui/interface/Nib.h"
#include "platform/ui/interface/Storyboard.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <fstream>

namespace platform::ui {
namespace {

using testing::UiTest;

// The storyboard names this class by the string GreetingScreen; the fixture's registry entries let
// the loader fill greeting and call tapped.
class GreetingScreen : public ViewController {
public:
    // A weak_ptr, so the outlet alone does not keep the label alive; tests lock() it before use.
    std::weak_ptr<Label> greeting;
    // Lets a test tell which of two instances received the button's action.
    int taps = 0;
    void tapped() { ++taps; }
};

// Records each scene lifecycle callback as a short string in the fixture's log.
class RecordingSceneDelegate : public WindowSceneDelegate {
public:
    explicit RecordingSceneDelegate(std::vector<std::string>& log)
        : log_(log)
    {
    }
    void sceneWillConnect(Scene&, const SceneConnectionOptions& options) override
    {
        log_.push_back("connect " + (options.urlContexts.empty() ? std::string("-") : options.urlContexts[0].url));
    }
    void sceneOpenURLContexts(Scene&, const std::vector<OpenURLContext>& contexts) override
    {
        log_.push_back("open " + contexts[0].url);
    }
    void sceneDidBecomeActive(Scene&) override { log_.push_back("active"); }
    void sceneWillResignActive(Scene&) override { log_.push_back("resign"); }
    void sceneWillEnterForeground(Scene&) override { log_.push_back("foreground"); }
    void sceneDidEnterBackground(Scene&) override { log_.push_back("background"); }

private:
    std::vector<std::string>& log_;
};

// GreetVC's root holds a label pinned 20 below the safe-area top and to the leading margin, and a
// plain view at subview index 1 that sends tapped; missingOutlet names an outlet the registry
// never gets.
constexpr const char* mainStoryboard = R"({
  "initialViewController": "GreetVC",
  "scenes": [
    {"identifier": "GreetVC", "class": "GreetingScreen",
     "view": {"class": "View", "id": "root", "backgroundColor": "white", "subviews": [
        {"class": "Label", "id": "greeting", "text": "Hello", "accessibilityIdentifier": "greeting"},
        {"class": "View", "id": "button", "frame": [0, 700, 100, 44]}]},
     "constraints": [
        {"first": "greeting.top", "second": "root.safeArea.top", "constant": 20},
        {"first": "greeting.leading", "second": "root.margins.leading"}],
     "outlets": {"greeting": "greeting", "missingOutlet": "greeting"},
     "actions": {"tapped": "button"}}
  ]
})";

class ApplicationTest : public UiTest {
protected:
    ApplicationTest()
    {
        auto& registry = ClassRegistry::shared();
        registry.registerViewController("GreetingScreen", [] { return std::make_shared<GreetingScreen>(); });
        registry.registerOutlet("GreetingScreen", "greeting", ClassRegistry::weakOutlet(&GreetingScreen::greeting));
        registry.registerAction("GreetingScreen", "tapped", ClassRegistry::memberAction(&GreetingScreen::tapped));
        // Captures this so every delegate it makes writes into this fixture's log.
        registry.registerSceneDelegate(
            "RecordingSceneDelegate", [this] { return std::make_shared<RecordingSceneDelegate>(log); });
        // Written before launch because the scene configuration names the storyboard Main, found
        // as Main.storyboard.json in the bundle folder.
        writeFile("Main.storyboard.json", mainStoryboard);
        env.setInfoValue("UIApplicationSceneManifest",
            PlistValue::Dictionary { { "UISceneConfigurations",
                PlistValue::Dictionary { { "UIWindowSceneSessionRoleApplication",
                    PlistValue::Array {
                        PlistValue::Dictionary { { "UISceneConfigurationName", "Default Configuration" },
                            { "UISceneDelegateClassName", "RecordingSceneDelegate" },
                            { "UISceneStoryboardFile", "Main" } } } } } } });
        // Declares myapp as the app's own scheme; the open test expects a URL with it, in any
        // letter case, to reach the scene delegate.
        env.setInfoValue("CFBundleURLTypes",
            PlistValue::Array { PlistValue::Dictionary { { "CFBundleURLSchemes", PlistValue::Array { "myapp" } } } });
        // These two notifications land in the same log as the delegate callbacks, in posting
        // order.
        for (const char* name : { Application::didBecomeActiveNotification, Application::willResignActiveNotification })
            tokens.push_back(NotificationCenter::defaultCenter().addObserver(
                name, [this](const Notification& n) { log.push_back(n.name); }));
    }
    // Their lambdas capture this, so the observers must go before the fixture does.
    ~ApplicationTest() override
    {
        for (auto token : tokens)
            NotificationCenter::defaultCenter().removeObserver(token);
    }
    void writeFile(const std::string& name, const std::string& contents)
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // any loader reads it.
        std::ofstream(env.bundleFolder() / name) << contents;
    }

    std::vector<std::string> log;
    std::vector<NotificationCenter::Token> tokens;
};

TEST_F(ApplicationTest, LaunchShowsTheInitialScreenAndMovesThroughStates)
{
    auto& app = Application::shared();
    // The URL arrives in the connection options, not through sceneOpenURLContexts.
    app.launch(std::make_shared<ApplicationDelegate>(), { { "myapp://pay?result=ok" } });
    // Drains queued main-thread work so connection and activation have run before the log is
    // checked.
    env.runUntilIdle();
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "connect myapp://pay?result=ok", "foreground", "active", Application::didBecomeActiveNotification }));
    ASSERT_EQ(app.connectedScenes().size(), 1u);
    auto windows = app.windows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(windows[0]->isKeyWindow());
    auto screen = std::dynamic_pointer_cast<GreetingScreen>(windows[0]->rootViewController());
    ASSERT_TRUE(screen);
    auto greeting = screen->greeting.lock();
    ASSERT_TRUE(greeting);
    EXPECT_EQ(greeting->text(), "Hello");
    // x is the root's leading margin and y is the safe-area top plus 20, so this expects a margin
    // of 8 and a safe-area top of 67 − 20 = 47.
    EXPECT_EQ(greeting->frame().origin, (Point { 8, 67 }));
    // The unregistered outlet only prints this line; greeting still connects.
    EXPECT_TRUE(consoleContains("Outlet missingOutlet of GreetingScreen could not be connected"));
    EXPECT_EQ(screen->storyboard()->name(), "Main");

    log.clear();
    app.enterBackground();
    app.becomeActive();
    // Leaving active: delegate resign, then the notification, then background; returning mirrors
    // launch: foreground, active, then the notification.
    EXPECT_EQ(log,
        (std::vector<std::string> { "resign", Application::willResignActiveNotification, "background", "foreground",
            "active", Application::didBecomeActiveNotification }));
    EXPECT_EQ(app.applicationState(), ApplicationState::active);
}

TEST_F(ApplicationTest, OpenedAddressesAreRecordedAndOwnSchemesComeBack)
{
    auto& app = Application::shared();
    app.launch(std::make_shared<ApplicationDelegate>());
    log.clear();
    std::vector<bool> results;
    EXPECT_TRUE(app.canOpenURL(Application::openSettingsURLString));
    EXPECT_FALSE(app.canOpenURL("ispmobile://pay"));
    app.registerExternalScheme("ispmobile");
    // A registered external scheme, the app's own scheme in other case, an unknown scheme and a
    // string without one.
    for (const char* url : { "ispmobile://pay", "MyApp://back", "unknown://x", "no scheme" })
        app.open(url, [&](bool opened) { results.push_back(opened); });
    env.runUntilIdle();
    EXPECT_EQ(results, (std::vector<bool> { true, true, false, false }));
    // Only URLs that opened are recorded, spelled as given.
    EXPECT_EQ(app.openedURLs(), (std::vector<std::string> { "ispmobile://pay", "MyApp://back" }));
    // Only the app's own scheme comes back to the scene delegate.
    EXPECT_EQ(log, (std::vector<std::string> { "open MyApp://back" }));
}

TEST_F(ApplicationTest, MissingScreensAndFilesGiveNothingAndOneLine)
{
    auto storyboard = Storyboard::named("Main");
    ASSERT_TRUE(storyboard);
    EXPECT_EQ(storyboard->instantiateViewController("NoSuchVC"), nullptr);
    EXPECT_EQ(console.back(), "Storyboard 'Main' doesn't contain a view controller with identifier 'NoSuchVC'");
    EXPECT_EQ(Storyboard::named("Other"), nullptr);
    EXPECT_NE(console.back().find("Could not find a storyboard named 'Other'"), std::string::npos);
    // The object is never closed, so loading gives null instead of a storyboard.
    writeFile("Broken.storyboard.json", "{\"scenes\": 3");
    EXPECT_EQ(Storyboard::named("Broken"), nullptr);
    EXPECT_TRUE(loadNibNamed("NoSuchNib", {}, "").empty());
    EXPECT_NE(console.back().find("with name 'NoSuchNib'"), std::string::npos);

    // Each instantiation is a new screen; actions reach the screen that owns them.
    auto first = std::dynamic_pointer_cast<GreetingScreen>(storyboard->instantiateViewController("GreetVC"));
    auto second = std::dynamic_pointer_cast<GreetingScreen>(storyboard->instantiateViewController("GreetVC"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Index 1 is the view the storyboard binds tapped to.
    View& button = *first->view()->subviews()[1];
    button.handleTap({ 1, 1 });
    EXPECT_EQ(first->taps, 1);
    EXPECT_EQ(second->taps, 0);
}

TEST_F(ApplicationTest, ApplicationMainReturnsTheStatusTheApplicationEndsWith)
{
    class EndingDelegate final : public ApplicationDelegate {
    public:
        bool didFinishLaunching(Application& app, const LaunchOptions&) override
        {
            // Deferred so terminate runs after didFinishLaunching returns, from inside the loop
            // applicationMain runs.
            DispatchQueue::main().async([&app] { app.terminate(3); });
            return true;
        }
    };
    char name[] = "app";
    char* argv[] = { name, nullptr };
    // The status given to terminate becomes applicationMain's return value.
    EXPECT_EQ(applicationMain(1, argv, [] { return std::make_shared<EndingDelegate>(); }), 3);
}

} // namespace
} // namespace platform::ui
