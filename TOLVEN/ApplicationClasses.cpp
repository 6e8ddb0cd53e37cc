/*
 * Fills the shared class registry with the factories and outlets that the interface layer looks up
 * by name. The scene delegate and the root view controller are registered here with factories that
 * make a new shared instance on each call. The other controllers and the table cell register
 * themselves through their own registerClass. The card's front and back views, main_front and
 * main_back, get their outlets bound here one field at a time, each keyed by class name and outlet
 * name. Any lookup of one of these names has to come after this function has run, or it finds
 * nothing.
 */
#include "TOLVEN/ApplicationClasses.h"

#include "TOLVEN/SceneDelegate.h"
#include "TOLVEN/home/MainController.h"
#include "TOLVEN/home/MenuController.h"
#include "TOLVEN/home/NotiContentController.h"
#include "TOLVEN/home/NotiController.h"
#include "TOLVEN/home/NotiTableViewCell.h"
#include "TOLVEN/home/UserViewController.h"
#include "TOLVEN/parking/ParkingController.h"
#include "TOLVEN/signin/ViewController.h"
#include "platform/ui/interface/ClassRegistry.h"

namespace tolven {

void registerApplicationClasses()
{
    using platform::ui::ClassRegistry;
    auto& registry = ClassRegistry::shared();
    // The string is the lookup key, so it must match the name used wherever the class is
    // requested.
    registry.registerSceneDelegate("SceneDelegate", [] { return std::make_shared<SceneDelegate>(); });
    registry.registerViewController("ViewController", [] { return std::make_shared<ViewController>(); });
    MainController::registerClass(registry);

    // The member pointer tells the registry which field of a main_front instance receives the view
    // named by the outlet.
    registry.registerOutlet("main_front", "profile_img", ClassRegistry::weakOutlet(&main_front::profile_img));
    registry.registerOutlet("main_front", "profile_name", ClassRegistry::weakOutlet(&main_front::profile_name));
    registry.registerOutlet("main_front", "title_img", ClassRegistry::weakOutlet(&main_front::title_img));
    registry.registerOutlet("main_front", "title_label", ClassRegistry::weakOutlet(&main_front::title_label));

    // Outlets of the card's back face, registered in the same way under the class name main_back.
    registry.registerOutlet("main_back", "back_airline_img", ClassRegistry::weakOutlet(&main_back::back_airline_img));
    registry.registerOutlet("main_back", "back_sabun", ClassRegistry::weakOutlet(&main_back::back_sabun));
    registry.registerOutlet("main_back", "back_sabun_txt", ClassRegistry::weakOutlet(&main_back::back_sabun_txt));
    registry.registerOutlet("main_back", "back_department", ClassRegistry::weakOutlet(&main_back::back_department));
    registry.registerOutlet(
        "main_back", "back_department_text", ClassRegistry::weakOutlet(&main_back::back_department_text));
    registry.registerOutlet("main_back", "back_rank", ClassRegistry::weakOutlet(&main_back::back_rank));
    registry.registerOutlet("main_back", "back_rank_text", ClassRegistry::weakOutlet(&main_back::back_rank_text));

    // Each of these registers its own factory and outlets with the same registry.
    MenuController::registerClass(registry);
    UserViewController::registerClass(registry);
    NotiController::registerClass(registry);
    NotiTableViewCell::registerClass(registry);
    NotiContentController::registerClass(registry);
    ParkingController::registerClass(registry);
}

} // namespace tolven
