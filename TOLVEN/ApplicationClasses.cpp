#include "TOLVEN/ApplicationClasses.h"

#include "TOLVEN/SceneDelegate.h"
#include "TOLVEN/home/MenuController.h"
#include "TOLVEN/home/NotiContentController.h"
#include "TOLVEN/home/NotiController.h"
#include "TOLVEN/home/NotiTableViewCell.h"
#include "TOLVEN/home/UserViewController.h"
#include "TOLVEN/signin/ViewController.h"
#include "platform/ui/interface/ClassRegistry.h"

namespace tolven {

void registerApplicationClasses()
{
    auto& registry = platform::ui::ClassRegistry::shared();
    registry.registerSceneDelegate("SceneDelegate", [] { return std::make_shared<SceneDelegate>(); });
    registry.registerViewController("ViewController", [] { return std::make_shared<ViewController>(); });
    MenuController::registerClass(registry);
    UserViewController::registerClass(registry);
    NotiController::registerClass(registry);
    NotiTableViewCell::registerClass(registry);
    NotiContentController::registerClass(registry);
}

} // namespace tolven
