#include "platform/ui/testing/UiDriver.h"

#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace platform::ui {

namespace {

bool isShown(const View& view)
{
    for (const View* v = &view; v; v = v->superview()) {
        if (v->isHidden() || v->alpha() < 0.01)
            return false;
    }
    return true;
}

// Front-most first: later siblings and deeper views before earlier ones.
// Shown within `root`'s tree: a hidden or transparent view hides what it holds.
View* findFrontMost(View& root, const std::function<bool(View&)>& matches)
{
    if (root.isHidden() || root.alpha() < 0.01)
        return nullptr;
    const auto& children = root.subviews();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (View* found = findFrontMost(**it, matches))
            return found;
    }
    return matches(root) ? &root : nullptr;
}

std::shared_ptr<ViewController> topOf(std::shared_ptr<ViewController> screen)
{
    while (screen) {
        if (auto presented = screen->presentedViewController()) {
            screen = presented;
            continue;
        }
        if (auto* navigation = dynamic_cast<NavigationController*>(screen.get())) {
            auto visible = navigation->visibleViewController();
            if (!visible || visible == screen)
                return screen;
            screen = visible;
            continue;
        }
        if (auto* tabs = dynamic_cast<TabBarController*>(screen.get())) {
            auto selected = tabs->selectedViewController();
            if (!selected)
                return screen;
            screen = selected;
            continue;
        }
        return screen;
    }
    return nullptr;
}

} // namespace

Window* UiDriver::window() const
{
    auto key = Application::shared().keyWindow();
    if (key)
        key->layoutIfNeeded();
    return key.get();
}

std::shared_ptr<ViewController> UiDriver::topScreen() const
{
    Window* w = window();
    return w ? topOf(w->rootViewController()) : nullptr;
}

std::string UiDriver::topScreenClassName() const
{
    auto top = topScreen();
    return top ? top->className() : std::string();
}

std::vector<std::string> UiDriver::textsOnTopScreen() const
{
    std::vector<std::string> texts;
    auto top = topScreen();
    if (!top || !top->isViewLoaded())
        return texts;
    // A view's text once: a button's title is not read again from its label.
    std::function<void(View&)> read = [&](View& view) {
        if (!isShown(view))
            return;
        if (auto text = view.displayedText(); text && !text->empty()) {
            texts.push_back(*text);
            return;
        }
        auto children = view.subviews();
        for (auto& child : children)
            read(*child);
    };
    read(*top->view());
    return texts;
}

View* UiDriver::find(const std::string& accessibilityIdentifier) const
{
    Window* w = window();
    if (!w)
        return nullptr;
    return findFrontMost(*w, [&](View& v) { return v.accessibilityIdentifier() == accessibilityIdentifier; });
}

View* UiDriver::findIn(View& root, const std::string& accessibilityIdentifier) const
{
    // Laid out as find() sees it; visible within the tree, whether or not its window is on screen.
    window();
    return findFrontMost(root, [&](View& v) { return v.accessibilityIdentifier() == accessibilityIdentifier; });
}

std::vector<View*> UiDriver::findAll(const std::string& accessibilityIdentifier) const
{
    std::vector<View*> found;
    Window* w = window();
    if (!w)
        return found;
    std::function<void(View&)> collect = [&](View& view) {
        if (view.isHidden() || view.alpha() < 0.01)
            return;
        if (view.accessibilityIdentifier() == accessibilityIdentifier)
            found.push_back(&view);
        for (const auto& child : view.subviews())
            collect(*child);
    };
    collect(*w);
    auto origin = [](View* view) { return view->convertPointTo({ 0, 0 }, nullptr); };
    std::stable_sort(found.begin(), found.end(), [&](View* a, View* b) {
        auto pa = origin(a);
        auto pb = origin(b);
        return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
    });
    return found;
}

View* UiDriver::findText(const std::string& text) const
{
    Window* w = window();
    if (!w)
        return nullptr;
    std::optional<std::string> wanted = text;
    return findFrontMost(*w, [&](View& v) {
        return v.displayedText() == wanted && !(v.superview() && v.superview()->displayedText() == wanted);
    });
}

bool UiDriver::tap(View* view)
{
    Window* w = window();
    if (!view || !w || view->window() != w)
        return false;
    return tapAt(view->convertPointTo(view->bounds().center(), nullptr));
}

bool UiDriver::tapAt(Point pointInWindow)
{
    Window* w = window();
    if (!w)
        return false;
    w->touchBegan(pointInWindow);
    return w->touchEnded(pointInWindow);
}

bool UiDriver::drag(Point from, Point to)
{
    Window* w = window();
    if (!w)
        return false;
    w->touchBegan(from);
    w->touchMoved(to);
    return w->touchEnded(to);
}

bool UiDriver::tapAlertButton(const std::string& title)
{
    auto alert = std::dynamic_pointer_cast<AlertController>(topScreen());
    if (!alert || !alert->isViewLoaded() || !isShown(*alert->view()))
        return false;
    View* button = findFrontMost(*alert->view(), [&](View& v) {
        return (v.accessibilityTraits() & accessibilityTraitButton)
            && v.accessibilityLabel() == std::optional<std::string>(title);
    });
    return tap(button);
}

bool UiDriver::scroll(ScrollView& scrollView, Point offset)
{
    Window* w = window();
    if (!w || scrollView.window() != w || !scrollView.isScrollEnabled())
        return false;
    const Rect shown = scrollView.convertRectTo(scrollView.bounds(), nullptr).intersection(w->bounds());
    if (shown.isEmpty())
        return false;
    const Point from = shown.center();
    // Hit-testing decides whether the finger reaches it: a view that takes no
    // touches, or a covered one, does not scroll.
    View* hit = w->hitTest(from);
    if (!hit || (hit != &scrollView && !hit->isDescendantOf(scrollView)))
        return false;
    // Only as far as a finger can move it, so that an axis it does not scroll is left alone.
    const Point target = scrollView.clampedOffset(offset);
    for (const bool horizontal : { true, false }) {
        const Point now = scrollView.contentOffset();
        // The finger moves against the content's offset.
        const double distance = horizontal ? now.x - target.x : now.y - target.y;
        if (distance == 0)
            continue;
        auto along = [&](double length) {
            return horizontal ? Point { from.x + length, from.y } : Point { from.x, from.y + length };
        };
        w->touchBegan(from);
        // A shorter stroke would be a tap: the finger sets out past the slop first.
        if (std::abs(distance) <= Window::tapSlop)
            w->touchMoved(along(std::copysign(Window::tapSlop + 1, distance)));
        w->touchMoved(along(distance));
        w->touchEnded(along(distance));
    }
    scrollView.layoutIfNeeded();
    return true;
}

void UiDriver::pickRow(PickerView& picker, int row, int component)
{
    picker.userSelectRow(row, component);
}

bool UiDriver::typeText(TextField& field, const std::string& text)
{
    if (!field.isFirstResponder())
        return false;
    field.insertText(text);
    return true;
}

void UiDriver::resignActive()
{
    Application::shared().resignActive();
}

void UiDriver::becomeActive()
{
    Application::shared().becomeActive();
}

void UiDriver::enterBackground()
{
    Application::shared().enterBackground();
}

void UiDriver::enterForeground()
{
    Application::shared().enterForeground();
}

void UiDriver::takeScreenshot()
{
    Application::shared().userDidTakeScreenshot();
}

bool UiDriver::savePicture(const std::filesystem::path& path) const
{
    window();
    return Renderer().saveScreenPicture(path);
}

void UiDriver::startScreenRecording()
{
    Screen::main().setCaptured(true);
}

void UiDriver::stopScreenRecording()
{
    Screen::main().setCaptured(false);
}

} // namespace platform::ui
