/*
 * Window is the root of a view tree: it holds the root screen, keeps that screen's view at the
 * bottom of its subviews, and registers itself with its scene. It starts hidden, and the root's
 * appearance calls run only once it is visible. Raw touches come in through touchBegan,
 * touchMoved, touchEnded and touchCancelled. A touch that stays within tapSlop becomes a sendTap
 * at its start point. One that moves further runs beginDrag once, which hands the drag to the
 * first recogniser that takes it. Layout requests are merged by scheduleLayout into one pass on
 * the main queue.
 */
#include "platform/ui/Window.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainQueueCheck.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WindowScene.h"

#include <cmath>

namespace platform::ui {

Window::Window(const std::shared_ptr<WindowScene>& scene)
    : View(Screen::main().bounds())
    , scene_(scene)
{
    // Starting hidden means setRootViewController only places the root, and the appearance calls
    // wait for makeKeyAndVisible.
    setHidden(true);
    setSafeAreaInsetsOverride(Screen::main().safeAreaInsets());
    if (scene)
        scene->addWindow(*this);
}

Window::~Window()
{
    // The scene keeps a raw pointer to this window, so the window must take itself out of the
    // scene before it goes.
    if (auto scene = scene_.lock())
        scene->removeWindow(*this);
    // Views of screens presented here belong to those screens; let them go.
    auto children = subviews();
    for (auto& child : children)
        child->removeFromSuperview();
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    // The old root's view is removed only while it is still a direct subview here.
    if (rootViewController_ && rootViewController_->view_ && rootViewController_->view_->superview() == this)
        rootViewController_->view_->removeFromSuperview();
    rootViewController_ = std::move(controller);
    if (!rootViewController_)
        return;
    rootViewController_->placeRootView(*this, bounds(), safeAreaInsets());
    // Index 0 keeps the root's view below the views of presented screens.
    if (auto& rootView = rootViewController_->view_; rootView && subviews().front() != rootView)
        insertSubview(rootView, 0);
    if (!isHidden())
        rootAppears();
}

void Window::rootAppears()
{
    if (!rootViewController_)
        return;
    rootViewController_->viewWillAppear(false);
    layoutIfNeeded();
    // The weak pointer means that a root replaced or destroyed before the queued block runs gets
    // no viewDidAppear.
    std::weak_ptr<ViewController> weakRoot = rootViewController_;
    DispatchQueue::main().async([weakRoot] {
        if (auto root = weakRoot.lock())
            root->viewDidAppear(false);
    });
}

void Window::makeKeyAndVisible()
{
    makeKey();
    // Appearance calls are sent only on the hidden-to-visible change, so repeated calls just make
    // the window key again.
    if (!isHidden())
        return;
    setHidden(false);
    rootAppears();
}

void Window::makeKey()
{
    Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
}

bool Window::isKeyWindow() const
{
    return Application::shared().keyWindow().get() == this;
}

void Window::setFirstResponder(View* view)
{
    firstResponder_ = view ? view->weak_from_this() : std::weak_ptr<View>();
}

bool Window::sendTap(Point pointInWindow)
{
    View* hit = hitTest(pointInWindow);
    if (!hit)
        return false;
    // A tap's action may close the screen that holds the view.
    auto keepAlive = hit->shared_from_this();
    for (View* v = hit; v; v = v->superview()) {
        if (v->handleTap(v->convertPointFrom(pointInWindow, nullptr)))
            return true;
    }
    return false;
}

void Window::touchBegan(Point point)
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    // A new touch first cancels any touch still under way. The layout pass makes the later hit
    // tests use current frames.
    touchCancelled();
    layoutIfNeeded();
    touch_ = Touch { point, false, {} };
}

void Window::touchMoved(Point point)
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    if (!touch_)
        return;
    const Point translation { point.x - touch_->start.x, point.y - touch_->start.y };
    // The distance is measured from the start point, not from the last move. Starting at (10,10),
    // a move to (15,16) is 7.8 away and is still a tap; a move to (16,17) is 9.2 away and starts a
    // drag.
    if (!touch_->dragging && std::hypot(translation.x, translation.y) > tapSlop)
        beginDrag(point);
    // touch_ is checked again because beginDrag calls out to recognisers. The recogniser always
    // gets the total translation from the start point.
    if (auto recognizer = touch_ && touch_->dragging ? touch_->recognizer.lock() : nullptr)
        recognizer->dragMoved(translation);
}

bool Window::touchEnded(Point point)
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    if (!touch_)
        return false;
    // This applies the final position first, so a last jump past tapSlop still turns the touch
    // into a drag.
    touchMoved(point);
    Touch touch = *touch_;
    // The touch is cleared before any handler runs, so a handler that starts a new touch finds
    // none under way.
    touch_.reset();
    if (!touch.dragging) {
        // Where the finger came down, as the phone's tap reports it.
        return sendTap(touch.start);
    }
    auto recognizer = touch.recognizer.lock();
    // A drag that no recogniser took, or whose recogniser is gone, reports false.
    if (!recognizer)
        return false;
    recognizer->dragEnded({ point.x - touch.start.x, point.y - touch.start.y });
    return true;
}

void Window::touchCancelled()
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    if (!touch_)
        return;
    auto recognizer = touch_->recognizer.lock();
    // The touch is cleared before the recogniser is told, for the same reason as in touchEnded.
    touch_.reset();
    if (recognizer)
        recognizer->dragCancelled();
}

void Window::beginDrag(Point point)
{
    // A touch marked as dragging can no longer tap, even when no recogniser takes it.
    touch_->dragging = true;
    const Point start = touch_->start;
    const Point translation { point.x - start.x, point.y - start.y };
    View* hit = hitTest(start);
    if (!hit)
        return;
    auto keepAlive = hit->shared_from_this();
    // The innermost view whose recogniser wants a drag that set out this way takes it.
    for (View* view = hit; view; view = view->superview()) {
        if (auto recognizer = view->recognizerForDrag(view->convertPointFrom(start, nullptr), translation)) {
            if (touch_)
                touch_->recognizer = recognizer;
            return;
        }
    }
}

void Window::scheduleLayout()
{
    // The flag is cleared inside the block before the layout runs, so a layout that asks for
    // another one schedules a fresh pass.
    if (layoutScheduled_)
        return;
    layoutScheduled_ = true;
    std::weak_ptr<View> weakSelf = weak_from_this();
    DispatchQueue::main().async([weakSelf] {
        auto self = std::static_pointer_cast<Window>(weakSelf.lock());
        if (!self)
            return;
        self->layoutScheduled_ = false;
        self->layoutIfNeeded();
    });
}

} // namespace platform::ui
