/*
 * Launch creates the screenshot-alert and privacy-overlay shared instances and wires gateway token
 * reports; resigning active stops the mobile card's advertising. The persistence container is
 * built on first use by persistentContainer(), so the first saveContext() call also loads the
 * stores. Load and save failures of type PersistenceError are logged, not rethrown.
 */
#include "TOLVEN/AppDelegate.h"

#include "TOLVEN/home/PrivacyOverlayManager.h"
#include "TOLVEN/home/ScreenshotAlertPresenter.h"
#include "TOLVEN/signin/SignInWiring.h"
#include "lumitrex/MobileCard.h"
#include "platform/foundation/Console.h"

namespace tolven {

namespace {

void logUnresolved(const platform::PersistenceError& error)
{
    platform::console("Unresolved error " + error.description + ", " + error.userInfoDescription());
}

} // namespace

bool AppDelegate::didFinishLaunching(platform::ui::Application&, const platform::ui::LaunchOptions&)
{
    // Called only so that the shared instances exist from launch on; the returned references are
    // not used.
    ScreenshotAlertPresenter::shared();
    PrivacyOverlayManager::shared();
    connectGatewayTokenReports();
    return true;
}

platform::ui::SceneConfiguration AppDelegate::configurationForConnecting(
    platform::ui::Application&, const std::string& role)
{
    // The role is passed back unchanged, and the last two members are left default-constructed.
    return { "Default Configuration", role, {}, {} };
}

void AppDelegate::applicationWillResignActive(platform::ui::Application&)
{
    lumitrex::MobileCard::sharedInstance().stopAdvertising();
}

platform::PersistentContainer& AppDelegate::persistentContainer()
{
    // Only the first call creates and loads the container; every later call returns the same
    // object.
    if (!persistentContainer_) {
        persistentContainer_ = std::make_unique<platform::PersistentContainer>(containerName);
        // Nothing reads or writes the store, so the application goes on without it.
        persistentContainer_->loadPersistentStores(
            [](const platform::PersistentStoreDescription&, const std::optional<platform::PersistenceError>& error) {
                if (error)
                    logUnresolved(*error);
            });
    }
    return *persistentContainer_;
}

void AppDelegate::saveContext()
{
    auto& context = persistentContainer().viewContext();
    // An unchanged context is not saved at all.
    if (!context.hasChanges())
        return;
    try {
        context.save();
    } catch (const platform::PersistenceError& error) {
        // A failed save is logged and swallowed, so the caller, such as backgrounding, goes on.
        logUnresolved(error);
    }
}

} // namespace tolven
