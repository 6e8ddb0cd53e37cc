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

// A hidden or transparent view hides what it holds too.
bool isInvisible(const View& view)
{
    return view.isHidden() || view.alpha() < 0.01;
}

bool isShown(const View& view)
{
    for (const View* v = &view; v; v = v->superview()) {
        if (isInvisible(*v))
            return false;
    }
    return true;
}

// Front-most first: later siblings and deeper views before earlier ones.
// Shown within `root`'s tree.
View* findFrontMost(View& root, const std::function<bool(View&)>& matches)
{
    if (isInvisible(root))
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

bool reaches(Window& window, Point pointInWindow, View& view)
{
    // Hit-testing decides whether the finger reaches it: a view that takes no
    // touches, or a covered one, does not get it.
    View* hit = window.hitTest(pointInWindow);
    return hit && (hit == &view || hit->isDescendantOf(view));
}

// A finger that comes down at `from`, moves to `to` as a drag however short
// the way, and lets go there.
void stroke(Window& window, Point from, Point to)
{
    window.touchBegan(from);
    // A shorter stroke would be a tap: the finger sets out past the slop
    // along the stroke first (down, for a stroke that ends where it began).
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double length = std::hypot(dx, dy);
    if (length <= Window::tapSlop) {
        const double scale = (Window::tapSlop + 1) / std::max(length, 1e-9);
        window.touchMoved(length > 0 ? Point { from.x + dx * scale, from.y + dy * scale }
                                     : Point { from.x, from.y + Window::tapSlop + 1 });
    }
    // Letting go moves the touch to `to` first.
    window.touchEnded(to);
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
    // Laid out as find() sees its views, in whatever window holds it (or none):
    // laying out a view lays out the whole tree it is in.
    root.layoutIfNeeded();
    return findFrontMost(root, [&](View& v) { return v.accessibilityIdentifier() == accessibilityIdentifier; });
}

std::vector<View*> UiDriver::findAll(const std::string& accessibilityIdentifier) const
{
    std::vector<View*> found;
    Window* w = window();
    if (!w)
        return found;
    findFrontMost(*w, [&](View& v) {
        if (v.accessibilityIdentifier() == accessibilityIdentifier)
            found.push_back(&v);
        return false;
    });
    // Met front-most first; reversed, that is the tree's order, which keeps
    // views at the same place in the order they had.
    std::reverse(found.begin(), found.end());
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
    // Letting go moves the touch to `to` first: past the slop, that makes it a drag.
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
    if (!reaches(*w, from, scrollView))
        return false;
    // Only as far as a finger can move it, so that an axis it does not scroll is left alone.
    const Point target = scrollView.clampedOffset(offset);
    for (const bool horizontal : { true, false }) {
        const Point now = scrollView.contentOffset();
        // The finger moves against the content's offset.
        const double distance = horizontal ? now.x - target.x : now.y - target.y;
        if (distance == 0)
            continue;
        stroke(*w, from, horizontal ? Point { from.x + distance, from.y } : Point { from.x, from.y + distance });
    }
    scrollView.layoutIfNeeded();
    return true;
}

bool UiDriver::pickRow(PickerView& picker, int row, int component)
{
    Window* w = window();
    const int components = picker.numberOfComponents();
    if (!w || picker.window() != w || component < 0 || component >= components || row < 0
        || row >= picker.numberOfRows(component))
        return false;
    picker.layoutIfNeeded();
    const Rect bounds = picker.bounds();
    const double width = bounds.width() / components;
    const Point from = picker.convertPointTo({ bounds.minX() + width * (component + 0.5), bounds.midY() }, nullptr);
    if (!reaches(*w, from, picker))
        return false;
    // Turning the wheel up brings later rows into the middle; a stroke back
    // to where it set out lets go on the row already there.
    const double distance = (picker.selectedRow(component) - row) * PickerView::rowHeight;
    stroke(*w, from, { from.x, from.y + distance });
    return picker.selectedRow(component) == row;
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
