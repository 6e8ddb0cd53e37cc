/*
 * Implements two containers that show exactly one child's view at a time. Both keep their screens
 * as the view controller's children. After every change they call showOnly(), which detaches the
 * other children's views from the container's root and fills the root with the chosen one. Nothing
 * is shown until the container's view has loaded; viewDidLoad() does the first showing.
 */
#include "platform/ui/NavigationController.h"

namespace platform::ui {

namespace {
// Detaches only the children's views that sit directly in the root, so other subviews of the root
// stay. The chosen view is then sized to the root and set to grow with it.
void showOnly(ViewController& container, const std::shared_ptr<ViewController>& shown)
{
    // Loading the view here would be premature; viewDidLoad() calls back once it exists.
    if (!container.isViewLoaded())
        return;
    auto& root = container.view();
    for (auto& child : container.children()) {
        if (child != shown && child->isViewLoaded() && child->view()->superview() == root.get())
            child->view()->removeFromSuperview();
    }
    if (!shown)
        return;
    shown->view()->setFrame(root->bounds());
    shown->view()->setAutoresizingMask(View::flexibleWidth | View::flexibleHeight);
    if (shown->view()->superview() != root.get())
        root->addSubview(shown->view());
}
} // namespace

NavigationController::NavigationController(std::shared_ptr<ViewController> root)
{
    if (root)
        addChild(root);
}

std::shared_ptr<ViewController> NavigationController::topViewController() const
{
    // The last child added is the top of the stack.
    return children().empty() ? nullptr : children().back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const
{
    if (auto presented = presentedViewController())
        return presented;
    return topViewController();
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool)
{
    if (!controller)
        return;
    addChild(controller);
    showTop();
}

void NavigationController::popViewController(bool)
{
    // The root screen is never popped.
    if (children().size() <= 1)
        return;
    auto popped = children().back();
    if (popped->isViewLoaded())
        popped->view()->removeFromSuperview();
    // Removing the child makes the previous one the last, which showTop() then puts in the root.
    popped->removeFromParent();
    showTop();
}

void NavigationController::viewDidLoad()
{
    showTop();
}

void NavigationController::showTop()
{
    showOnly(*this, topViewController());
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers)
{
    // Removes from the back, so each removal leaves the rest of the list in place.
    while (!children().empty())
        children().back()->removeFromParent();
    for (auto& controller : controllers)
        addChild(controller);
    // A new set of tabs always starts on the first one.
    selected_ = 0;
    showSelected();
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const
{
    // A negative or too-large index selects nothing; showOnly() then clears every child's view
    // from the root.
    if (selected_ < 0 || selected_ >= static_cast<int>(children().size()))
        return nullptr;
    return children()[static_cast<std::size_t>(selected_)];
}

void TabBarController::setSelectedIndex(int index)
{
    selected_ = index;
    showSelected();
}

void TabBarController::showSelected()
{
    showOnly(*this, selectedViewController());
}

} // namespace platform::ui
