/*
 * Builds the toolkit's own views from the class names interface files use, and ties a registered
 * action to a view so that it runs against its owner only while that owner lives. InterfaceDecoder
 * tries makeToolkitView only after ClassRegistry's views, and connectActions hands every action it
 * finds here.
 */
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/controls/StackView.h"
#include "platform/ui/controls/TableView.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/controls/Toolbar.h"
#include "platform/ui/controls/VisualEffectView.h"
#include "platform/ui/interface/InterfaceDecoder.h"

#include <functional>
#include <map>

namespace platform::ui {

std::shared_ptr<View> makeToolkitView(const std::string& className)
{
    // Built once on first call; an unknown name gives nullptr, which the decoder reports.
    static const std::map<std::string, std::function<std::shared_ptr<View>()>> classes {
        { "View", [] { return std::make_shared<View>(); } },
        { "Label", [] { return std::make_shared<Label>(); } },
        { "ImageView", [] { return std::make_shared<ImageView>(); } },
        { "Button", [] { return std::make_shared<Button>(); } },
        { "ScrollView", [] { return std::make_shared<ScrollView>(); } },
        { "StackView", [] { return std::make_shared<StackView>(); } },
        { "PageControl", [] { return std::make_shared<PageControl>(); } },
        { "TableView", [] { return std::make_shared<TableView>(); } },
        { "TableViewCell", [] { return std::make_shared<TableViewCell>(); } },
        { "TableViewHeaderFooterView", [] { return std::make_shared<TableViewHeaderFooterView>(); } },
        { "PickerView", [] { return std::make_shared<PickerView>(); } },
        { "TextField", [] { return std::make_shared<TextField>(); } },
        { "TextView", [] { return std::make_shared<TextView>(); } },
        { "Toolbar", [] { return std::make_shared<Toolbar>(); } },
        { "VisualEffectView", [] { return std::make_shared<VisualEffectView>(); } },
    };
    auto it = classes.find(className);
    return it != classes.end() ? it->second() : nullptr;
}

void connectAction(View& view, const ClassRegistry::Action& action, InterfaceOwner owner)
{
    // Held weakly, so the closure stored on the view does not keep its owner alive.
    std::weak_ptr<ViewController> controller
        = owner.controller ? owner.controller->weak_from_this() : std::weak_ptr<ViewController>();
    std::weak_ptr<View> ownerView = owner.view ? owner.view->weak_from_this() : std::weak_ptr<View>();
    // Decides which owner must still be alive: a controller owner needs its controller, a view
    // owner its view; the other one may be null when the action runs.
    bool hasController = owner.controller != nullptr;
    auto run = [action, controller, ownerView, hasController](View& sender) {
        auto c = controller.lock();
        auto v = ownerView.lock();
        if (hasController ? !c : !v)
            return;
        // The locked pointers keep the owner alive for the length of the call.
        action(InterfaceOwner { c.get(), v.get() }, sender);
    };
    view.addInterfaceAction(std::move(run));
}

} // namespace platform::ui
