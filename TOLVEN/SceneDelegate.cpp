/*
 * Handles the window scene's lifecycle. On connect it makes sure there is a window in light
 * appearance and passes any launch URL to the payment callback router, and later URLs opened in
 * the scene go there too. Becoming active starts the mobile card's advertising, resigning active
 * stops it, and entering the background saves the application delegate's persistence context. If
 * the card fails to start, the error's case name and description are logged and the card stays
 * off.
 */
#include "TOLVEN/SceneDelegate.h"

#include "TOLVEN/AppDelegate.h"
#include "TOLVEN/home/CardErrorText.h"
#include "TOLVEN/home/PayCallbackRouter.h"
#include "TOLVEN/home/PrivacyOverlayManager.h"
#include "lumitrex/Error.h"
#include "lumitrex/MobileCard.h"
#include "platform/foundation/Console.h"
#include "platform/ui/Application.h"

namespace tolven {

using namespace platform::ui;

void SceneDelegate::sceneWillConnect(Scene& scene, const SceneConnectionOptions& options)
{
    auto* windowScene = dynamic_cast<WindowScene*>(&scene);
    // Scenes that are not window scenes get nothing, not even their URL contexts handled.
    if (!windowScene)
        return;
    if (window) {
        window->setOverrideUserInterfaceStyle(UserInterfaceStyle::light);
    } else {
        // A window of the scene's own, without a root screen.
        window = std::make_shared<Window>(std::static_pointer_cast<WindowScene>(windowScene->shared_from_this()));
        window->makeKeyAndVisible();
        window->setOverrideUserInterfaceStyle(UserInterfaceStyle::light);
    }
    // Makes sure the shared overlay manager exists once a scene is connected.
    PrivacyOverlayManager::shared();
    // The platform's set of contexts has no order: any one of them is "the first".
    if (!options.urlContexts.empty())
        PayCallbackRouter::shared().handleCallbackURL(options.urlContexts.front().url);
}

void SceneDelegate::sceneOpenURLContexts(Scene&, const std::vector<OpenURLContext>& contexts)
{
    // Only the first context is handled; any others delivered with it are dropped.
    if (!contexts.empty())
        PayCallbackRouter::shared().handleCallbackURL(contexts.front().url);
}

void SceneDelegate::sceneDidBecomeActive(Scene&)
{
    startMobileCard();
}

void SceneDelegate::startMobileCard()
{
    auto& card = lumitrex::MobileCard::sharedInstance();
    // A card that is already advertising is left running and is still logged as started.
    if (!card.isAdvertising()) {
        try {
            card.startAdvertising();
        } catch (const lumitrex::Error& error) {
            platform::console(errorTextualForm(error.code()) + " : " + lumitrex::errorDescription(error.code()));
            // Returning here means only a successful start reaches the started message.
            return;
        }
    }
    platform::console("모바일 카드 시작");
}

void SceneDelegate::sceneWillResignActive(Scene&)
{
    lumitrex::MobileCard::sharedInstance().stopAdvertising();
    platform::console("모바일 카드 종료");
}

void SceneDelegate::sceneDidEnterBackground(Scene&)
{
    // When the application's delegate is not an AppDelegate the cast yields null and nothing is
    // saved.
    if (auto* appDelegate = dynamic_cast<AppDelegate*>(Application::shared().delegate().get()))
        appDelegate->saveContext();
}

} // namespace tolven
