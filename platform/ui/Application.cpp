/*
 * Keeps the single application object: its scenes, lifecycle state, the URLs it opened and the
 * schemes it can open. launch() stores the delegate, connects one window scene from the delegate's
 * configuration and the bundle's Info dictionary, and then moves through foreground to active. The
 * lifecycle methods update the application and every scene together, calling scene delegates, or
 * the application delegate when there is no scene, and then posting the matching notification.
 * resetApplicationForTesting() puts the shared object back to its starting values between tests.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/interface/ClassRegistry.h"
#include "platform/ui/interface/Storyboard.h"
#include "platform/ui/testing/UiSeams.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace platform::ui {

namespace {

// Returns null when `value` is null, is not a dictionary, or lacks `key`, so lookups can be
// chained without checks.
const PlistValue* member(const PlistValue* value, const std::string& key)
{
    auto* dictionary = value ? value->get<PlistValue::Dictionary>() : nullptr;
    if (!dictionary)
        return nullptr;
    auto it = dictionary->find(key);
    return it != dictionary->end() ? &it->second : nullptr;
}

std::string text(const PlistValue* value)
{
    auto* string = value ? value->get<std::string>() : nullptr;
    return string ? *string : std::string();
}

// Fills in the scene delegate class and storyboard from the bundle's scene manifest.
void completeFromManifest(SceneConfiguration& configuration)
{
    auto manifest = Bundle::main().objectForInfoDictionaryKey("UIApplicationSceneManifest");
    auto* roles = member(manifest ? &*manifest : nullptr, "UISceneConfigurations");
    auto* entries = member(roles, configuration.role);
    auto* list = entries ? entries->get<PlistValue::Array>() : nullptr;
    if (list) {
        for (const auto& entry : *list) {
            if (text(member(&entry, "UISceneConfigurationName")) != configuration.name)
                continue;
            if (configuration.delegateClassName.empty())
                configuration.delegateClassName = text(member(&entry, "UISceneDelegateClassName"));
            if (configuration.storyboardName.empty())
                configuration.storyboardName = text(member(&entry, "UISceneStoryboardFile"));
        }
    }
    // Falls back to the bundle's main storyboard when the manifest names none.
    if (configuration.storyboardName.empty()) {
        auto mainStoryboard = Bundle::main().objectForInfoDictionaryKey("UIMainStoryboardFile");
        configuration.storyboardName = text(mainStoryboard ? &*mainStoryboard : nullptr);
    }
}

} // namespace

Application& Application::shared()
{
    // One instance, made on first use.
    static Application application;
    return application;
}

std::vector<std::shared_ptr<Window>> Application::windows() const
{
    std::vector<std::shared_ptr<Window>> all;
    for (const auto& scene : scenes_) {
        // Only window scenes contribute windows.
        if (auto* windowScene = dynamic_cast<WindowScene*>(scene.get())) {
            auto windows = windowScene->windows();
            all.insert(all.end(), windows.begin(), windows.end());
        }
    }
    return all;
}

std::string Application::lowercase(std::string text)
{
    std::transform(
        text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Application::schemeOf(const std::string& url)
{
    auto colon = url.find(':');
    // "Mailto:x" gives "mailto". ":x" and text without a colon give an empty scheme.
    if (colon == std::string::npos || colon == 0)
        return {};
    std::string scheme = url.substr(0, colon);
    // A scheme must start with a letter, so "1ab:x" gives an empty scheme.
    bool valid = std::isalpha(static_cast<unsigned char>(scheme[0]))
        && std::all_of(scheme.begin(), scheme.end(),
            [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
    return valid ? lowercase(scheme) : std::string();
}

std::set<std::string> Application::ownSchemes() const
{
    // Read from the bundle on each call and lowercased, so the match ignores case.
    std::set<std::string> schemes;
    auto types = Bundle::main().objectForInfoDictionaryKey("CFBundleURLTypes");
    auto* list = types ? types->get<PlistValue::Array>() : nullptr;
    if (!list)
        return schemes;
    for (const auto& type : *list) {
        auto* names = member(&type, "CFBundleURLSchemes");
        auto* array = names ? names->get<PlistValue::Array>() : nullptr;
        if (!array)
            continue;
        for (const auto& name : *array) {
            if (auto* scheme = name.get<std::string>())
                schemes.insert(lowercase(*scheme));
        }
    }
    return schemes;
}

bool Application::canOpenURL(const std::string& url) const
{
    std::string scheme = schemeOf(url);
    return !scheme.empty() && (externalSchemes_.count(scheme) || ownSchemes().count(scheme));
}

void Application::open(const std::string& url, std::function<void(bool)> completion)
{
    // Only URLs that can be opened are recorded in openedURLs_.
    bool opened = canOpenURL(url);
    if (opened)
        openedURLs_.push_back(url);
    bool own = opened && ownSchemes().count(schemeOf(url));
    // Both the delivery to the app's own scenes and the completion run later on the main queue,
    // and the completion also runs when `opened` is false.
    DispatchQueue::main().async([this, url, own, opened, completion] {
        if (own) {
            for (const auto& scene : scenes_) {
                if (auto delegate = scene->delegate())
                    delegate->sceneOpenURLContexts(*scene, { { url } });
            }
        }
        if (completion)
            completion(opened);
    });
}

void Application::post(const char* name)
{
    NotificationCenter::defaultCenter().post({ name, {} });
}

void Application::launch(std::shared_ptr<ApplicationDelegate> delegate, const LaunchOptions& options)
{
    // The order is: the delegate finishes launching, one scene connects, then the app enters
    // foreground and becomes active.
    delegate_ = std::move(delegate);
    state_ = ApplicationState::inactive;
    if (delegate_)
        delegate_->didFinishLaunching(*this, options);
    connectScene(options);
    enterForeground();
    becomeActive();
}

void Application::connectScene(const LaunchOptions& options)
{
    SceneConfiguration configuration;
    if (delegate_)
        configuration = delegate_->configurationForConnecting(*this, "UIWindowSceneSessionRoleApplication");
    completeFromManifest(configuration);

    auto scene = std::make_shared<WindowScene>();
    scenes_.push_back(scene);
    // A scene is added even when no delegate class is found.
    auto sceneDelegate = ClassRegistry::shared().makeSceneDelegate(configuration.delegateClassName);
    if (!sceneDelegate && !configuration.delegateClassName.empty())
        platform::console("Scene delegate class " + configuration.delegateClassName + " is not registered");
    scene->setDelegate(sceneDelegate);

    if (!configuration.storyboardName.empty()) {
        if (auto storyboard = Storyboard::named(configuration.storyboardName)) {
            auto window = std::make_shared<Window>(scene);
            // A window is made only when the storyboard is found. The scene delegate gets it
            // before sceneWillConnect.
            window->setRootViewController(storyboard->instantiateInitialViewController());
            if (sceneDelegate)
                sceneDelegate->window = window;
            window->makeKeyAndVisible();
        }
    }
    SceneConnectionOptions connection;
    for (const auto& url : options.urls)
        connection.urlContexts.push_back({ url });
    if (sceneDelegate)
        sceneDelegate->sceneWillConnect(*scene, connection);
    // Leaving the new scene in background lets the following enterForeground() pass its guard
    // while the app is inactive.
    scene->state_ = SceneActivationState::background;
}

void Application::enterForeground()
{
    // Proceeds only when the app, or its first scene, is in background.
    if (state_ != ApplicationState::background && !scenes_.empty()
        && scenes_.front()->state_ != SceneActivationState::background)
        return;
    for (const auto& scene : scenes_) {
        scene->state_ = SceneActivationState::foregroundInactive;
        if (auto d = scene->delegate())
            d->sceneWillEnterForeground(*scene);
    }
    state_ = ApplicationState::inactive;
    post(willEnterForegroundNotification);
}

void Application::becomeActive()
{
    if (state_ == ApplicationState::active)
        return;
    // From background, the foreground callbacks and notification come first.
    if (state_ == ApplicationState::background)
        enterForeground();
    state_ = ApplicationState::active;
    for (const auto& scene : scenes_) {
        scene->state_ = SceneActivationState::foregroundActive;
        if (auto d = scene->delegate())
            d->sceneDidBecomeActive(*scene);
    }
    // The application delegate hears about activation only when there is no scene.
    if (scenes_.empty() && delegate_)
        delegate_->applicationDidBecomeActive(*this);
    post(didBecomeActiveNotification);
}

void Application::resignActive()
{
    // Only an active app can resign.
    if (state_ != ApplicationState::active)
        return;
    for (const auto& scene : scenes_) {
        scene->state_ = SceneActivationState::foregroundInactive;
        if (auto d = scene->delegate())
            d->sceneWillResignActive(*scene);
    }
    if (scenes_.empty() && delegate_)
        delegate_->applicationWillResignActive(*this);
    state_ = ApplicationState::inactive;
    post(willResignActiveNotification);
}

void Application::enterBackground()
{
    if (state_ == ApplicationState::background)
        return;
    // Delegates see willResignActive before didEnterBackground.
    resignActive();
    for (const auto& scene : scenes_) {
        scene->state_ = SceneActivationState::background;
        if (auto d = scene->delegate())
            d->sceneDidEnterBackground(*scene);
    }
    state_ = ApplicationState::background;
    post(didEnterBackgroundNotification);
}

void Application::userDidTakeScreenshot()
{
    post(userDidTakeScreenshotNotification);
}

void Application::terminate(int status)
{
    if (!terminationHandler_)
        std::exit(status);
    // The handler may replace itself.
    auto handler = terminationHandler_;
    handler(status);
}

void resetApplicationForTesting()
{
    auto& application = Application::shared();
    application.delegate_.reset();
    application.scenes_.clear();
    application.keyWindow_.reset();
    application.openedURLs_.clear();
    // These external schemes are the ones canOpenURL() accepts besides the bundle's own.
    application.externalSchemes_ = { "http", "https", "tel", "mailto", "app-settings" };
    application.state_ = ApplicationState::inactive;
    // Ending the process would end the test as if it had passed.
    application.terminationHandler_ = [](int status) {
        platform::console("The application ended the process with status " + std::to_string(status)
            + " in a test that does not expect it");
        std::abort();
    };
}

} // namespace platform::ui
