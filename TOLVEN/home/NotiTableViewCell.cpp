/*
 * Lets the interface loader build notice-list rows by name and fill their two label outlets. Once
 * a row wakes from its interface file, both labels get the application face at 14 points and keep
 * that size rather than shrinking to fit.
 */
#include "TOLVEN/home/NotiTableViewCell.h"

#include "TOLVEN/home/ViewHelpers.h"

#include "platform/ui/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/interface/ClassRegistry.h"

namespace tolven {

using namespace platform::ui;

void NotiTableViewCell::registerClass(ClassRegistry& registry)
{
    const std::string name = "NotiTableViewCell";
    registry.registerView(name, [] { return std::make_shared<NotiTableViewCell>(); });
    registry.registerOutlet(name, "title_label", ClassRegistry::weakOutlet(&NotiTableViewCell::title_label));
    registry.registerOutlet(name, "update_label", ClassRegistry::weakOutlet(&NotiTableViewCell::update_label));
}

void NotiTableViewCell::awakeFromNib()
{
    // An outlet left unconnected is skipped.
    for (const auto* outlet : { &title_label, &update_label }) {
        if (auto label = outlet->lock()) {
            label->setFont(appFont(14));
            label->setAdjustsFontSizeToFitWidth(false);
        }
    }
}

} // namespace tolven
