/*
 * Runs a screen's life: it loads the root view lazily, places it in a window with safe-area
 * insets, and presents and dismisses other screens modally. present() links presenter and
 * presented through presented_ and presenting_, places the new root view, sends the will-calls at
 * once, and sends the did-calls later on the main queue through after(). dismiss() undoes this for
 * the target and every screen stacked on it. beingPresented_ and beingDismissed_ stop transitions
 * from overlapping, and a presentation asked of a screen still coming in waits in
 * deferredPresentations_.
 */
#include "platform/ui/ViewController.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cxxabi.h>
#include <typeinfo>

namespace platform::ui {

namespace {

// The form the console messages of present() use for a screen, such as "<SettingsController>".
std::string describe(const ViewController& controller)
{
    return "<" + controller.className() + ">";
}

// A presented screen comes in as its transition style shows it: faded in for
// a cross-dissolve, slid up from below the window otherwise (flip and curl
// are drawn as the slide).
void animateIn(View& view, ModalTransitionStyle style, const Rect& windowBounds)
{
    if (style == ModalTransitionStyle::crossDissolve) {
        // Read before zeroing, so the fade ends at the view's own alpha rather than at 1.
        const double alpha = view.alpha();
        view.setAlpha(0);
        animate(presentationAnimationDuration, [&view, alpha] { view.setAlpha(alpha); });
        return;
    }
    const Point center = view.center();
    // One window height lower puts the view just below the window: a centre y of 400 in an
    // 844-high window starts at 1244.
    view.setCenter({ center.x, center.y + windowBounds.height() });
    animate(presentationAnimationDuration, [&view, center] { view.setCenter(center); });
}

// The way out, the other way round. Once the view has left the window, its
// model values go back to what they were, ready for a later presentation.
std::function<void()> animateOut(
    const std::shared_ptr<View>& view, ModalTransitionStyle style, const Rect& windowBounds)
{
    // Captured before the animation changes them, so the returned closure can put them back.
    const double alpha = view->alpha();
    const Point center = view->center();
    animate(presentationAnimationDuration, [&] {
        if (style == ModalTransitionStyle::crossDissolve)
            view->setAlpha(0);
        else
            view->setCenter({ center.x, center.y + windowBounds.height() });
    });
    // The closure holds its own pointer to the view, so it can reset the view after dismiss() has
    // taken it out of the window.
    return [view, alpha, center] {
        view->setAlpha(alpha);
        view->setCenter(center);
    };
}

// Both branches defer, so the did-calls and completions of present() and dismiss() always run
// after the call has returned; only the delay differs.
void after(bool animated, std::function<void()> block)
{
    if (animated)
        DispatchQueue::main().asyncAfter(presentationAnimationDuration, std::move(block));
    else
        DispatchQueue::main().async(std::move(block));
}

} // namespace

ViewController::ViewController() = default;

ViewController::~ViewController()
{
    // A view that another controller has since taken keeps its owner; children lose their dangling
    // parent link.
    if (view_ && view_->viewController_ == this)
        view_->viewController_ = nullptr;
    for (auto& child : children_)
        child->parent_ = nullptr;
}

std::string ViewController::className() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    // When demangling fails, the raw typeid name is kept. Only the part after the last "::" is
    // returned, so platform::ui::ViewController gives ViewController.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // __cxa_demangle allocates its result with malloc; freeing null does nothing.
    std::free(demangled);
    auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

const std::shared_ptr<View>& ViewController::view()
{
    // Loads at most once. If loadView() sets no view, a screen-sized plain view is used, so
    // viewDidLoad() always sees a view.
    if (!view_) {
        loadView();
        if (!view_)
            setView(std::make_shared<View>(Screen::main().bounds()));
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view)
{
    if (view_ && view_->viewController_ == this)
        view_->viewController_ = nullptr;
    view_ = std::move(view);
    if (view_)
        view_->viewController_ = this;
}

void ViewController::loadView()
{
    if (viewLoader_) {
        // Moved out and cleared before it is called, so the loader runs at most once. A loader
        // that returns null falls through to the default root.
        auto loader = std::move(viewLoader_);
        viewLoader_ = nullptr;
        if (auto loaded = loader(*this)) {
            setView(loaded);
            return;
        }
    }
    auto root = std::make_shared<View>(Screen::main().bounds());
    root->setBackgroundColor(std::nullopt);
    setView(root);
}

void ViewController::setAdditionalSafeAreaInsets(const EdgeInsets& insets)
{
    additionalSafeArea_ = insets;
    // The override is the window's insets plus these, edge by edge (a top of 47 + 10 gives 57),
    // and it is set only while the view is in a window.
    if (view_ && view_->window())
        view_->setSafeAreaInsetsOverride(EdgeInsets { windowInsets_.top + insets.top, windowInsets_.left + insets.left,
            windowInsets_.bottom + insets.bottom, windowInsets_.right + insets.right });
}

void ViewController::placeRootView(Window& window, const Rect& frame, const EdgeInsets& windowInsets)
{
    view();
    // Stored first, because the setAdditionalSafeAreaInsets() call below reads it.
    windowInsets_ = windowInsets;
    view_->setFrame(frame);
    view_->setAutoresizingMask(View::flexibleWidth | View::flexibleHeight);
    setAdditionalSafeAreaInsets(additionalSafeArea_);
    if (view_->superview() != &window)
        window.addSubview(view_);
    // Set again once the view is in the window, because the earlier call skips the override while
    // it is not yet there.
    view_->setSafeAreaInsetsOverride(
        EdgeInsets { windowInsets.top + additionalSafeArea_.top, windowInsets.left + additionalSafeArea_.left,
            windowInsets.bottom + additionalSafeArea_.bottom, windowInsets.right + additionalSafeArea_.right });
}

Rect ViewController::presentedFrame(ModalPresentationStyle style, const Rect& windowBounds)
{
    switch (style) {
    case ModalPresentationStyle::automatic:
    case ModalPresentationStyle::pageSheet:
    case ModalPresentationStyle::formSheet:
    case ModalPresentationStyle::popover: {
        // Sheet styles leave a strip at the top: a safe-area top of 47 gives a top of 57 and, in
        // an 844-high window, a height of 787.
        double top = Screen::main().safeAreaInsets().top + 10;
        return { 0, top, windowBounds.width(), windowBounds.height() - top };
    }
    default: return windowBounds;
    }
}

bool ViewController::coversPresenter() const
{
    return presentationStyle_ == ModalPresentationStyle::fullScreen
        || presentationStyle_ == ModalPresentationStyle::currentContext;
}

void ViewController::present(
    std::shared_ptr<ViewController> controller, bool animated, std::function<void()> completion)
{
    if (!controller)
        return;
    // A screen presents one screen at a time. A second request is only logged, and its completion
    // never runs.
    if (presented_) {
        platform::console("Attempt to present " + describe(*controller) + " on " + describe(*this)
            + " which is already presenting " + describe(*presented_) + ".");
        return;
    }
    if (controller.get() == this || controller->presenting_.lock()) {
        platform::console("Application tried to present modally a view controller " + describe(*controller)
            + " that is already being presented.");
        return;
    }
    // While this screen is still coming in, the request waits and runs after that presentation
    // ends. The weak pointer lets it lapse if this screen is gone by then.
    if (beingPresented_) {
        std::weak_ptr<ViewController> weakSelf = weak_from_this();
        deferredPresentations_.push_back([weakSelf, controller, animated, completion] {
            if (auto self = weakSelf.lock())
                self->present(controller, animated, completion);
        });
        return;
    }
    Window* window = view()->window();
    if (!window) {
        platform::console("Attempt to present " + describe(*controller) + " on " + describe(*this)
            + " whose view is not in the window hierarchy.");
        return;
    }

    presented_ = controller;
    controller->presenting_ = weak_from_this();
    controller->beingPresented_ = true;
    // A sheet already starts below the safe top (see presentedFrame), so its top inset is zeroed.
    // Covering, over- and custom styles keep the window's insets.
    bool sheet = !controller->coversPresenter()
        && controller->presentationStyle_ != ModalPresentationStyle::overFullScreen
        && controller->presentationStyle_ != ModalPresentationStyle::overCurrentContext
        && controller->presentationStyle_ != ModalPresentationStyle::custom;
    EdgeInsets insets = window->safeAreaInsets();
    if (sheet)
        insets.top = 0;
    controller->placeRootView(*window, presentedFrame(controller->presentationStyle_, window->bounds()), insets);
    bool covers = controller->coversPresenter();
    controller->viewWillAppear(animated);
    if (covers)
        viewWillDisappear(animated);
    // Layout comes before animateIn reads the centre, so the slide starts from the solved frame.
    window->layoutIfNeeded();
    if (animated)
        animateIn(*controller->view_, controller->transitionStyle_, window->bounds());

    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    after(animated, [weakSelf, controller, animated, covers, completion] {
        controller->beingPresented_ = false;
        controller->viewDidAppear(animated);
        // The view is removed only if presented_ still names this controller, so a dismissal that
        // finished in the meantime keeps the presenter's view in the window.
        if (auto self = weakSelf.lock(); self && covers) {
            self->viewDidDisappear(animated);
            // A covered screen leaves the window, as on the phone; dismissal puts it back.
            if (self->view_ && self->presented_ == controller)
                self->view_->removeFromSuperview();
        }
        if (completion)
            completion();
        // Presentations asked of the new screen while it was coming in run only now, after the
        // completion.
        controller->runDeferredPresentations();
    });
}

void ViewController::runDeferredPresentations()
{
    auto pending = std::move(deferredPresentations_);
    // clear() leaves the moved-from list empty, so presentations queued while these run go into a
    // fresh list.
    deferredPresentations_.clear();
    for (auto& presentation : pending)
        presentation();
}

void ViewController::dismiss(bool animated, std::function<void()> completion)
{
    // Works when called on either the presenter or the presented screen. With nothing to dismiss,
    // the completion still runs, later, on the main queue.
    std::shared_ptr<ViewController> presenter = presented_ ? shared_from_this() : presenting_.lock();
    if (!presenter || !presenter->presented_) {
        if (completion)
            DispatchQueue::main().async(std::move(completion));
        return;
    }
    auto target = presenter->presented_;
    // A second dismissal of the same screen is ignored, and its completion is never called.
    if (target->beingDismissed_)
        return;
    target->beingDismissed_ = true;

    std::vector<std::shared_ptr<ViewController>> chain;
    // The target comes first, then each screen presented on top of it in turn. The disappear calls
    // run top-most first.
    for (auto c = target; c; c = c->presented_)
        chain.push_back(c);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        (*it)->viewWillDisappear(animated);

    Window* window = target->view_ ? target->view_->window() : nullptr;
    bool uncovers = target->coversPresenter();
    // A covered presenter left the window, so it goes back at the target's index, just below the
    // target. If the target's view is not found, the index is the subview count, which puts the
    // presenter on top.
    if (uncovers && window && presenter->view_ && !presenter->view_->superview()) {
        auto& siblings = window->subviews();
        auto position = std::find(siblings.begin(), siblings.end(), target->view_);
        window->insertSubview(presenter->view_, static_cast<std::size_t>(position - siblings.begin()));
    }
    if (uncovers)
        presenter->viewWillAppear(animated);
    std::function<void()> restore;
    if (animated && window && target->view_)
        restore = animateOut(target->view_, target->transitionStyle_, window->bounds());

    after(animated, [presenter, target, chain, animated, uncovers, completion, restore] {
        for (auto& c : chain) {
            if (c->view_)
                c->view_->removeFromSuperview();
        }
        // Runs after the views are removed, so the restored alpha and centre are never shown.
        if (restore)
            restore();
        // Cleared only if no other presentation has replaced the target in the meantime.
        if (presenter->presented_ == target)
            presenter->presented_ = nullptr;
        for (auto& c : chain) {
            c->presenting_.reset();
            c->beingDismissed_ = false;
        }
        // Cuts each link inside the chain; the last screen presents nothing.
        for (std::size_t i = 0; i + 1 < chain.size(); ++i)
            chain[i]->presented_ = nullptr;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            (*it)->viewDidDisappear(animated);
        if (uncovers)
            presenter->viewDidAppear(animated);
        if (completion)
            completion();
    });
}

void ViewController::addChild(const std::shared_ptr<ViewController>& child)
{
    // Adding a child twice does nothing, and a child of another parent is first taken from it.
    if (!child || child->parent_ == this)
        return;
    child->removeFromParent();
    children_.push_back(child);
    child->parent_ = this;
}

void ViewController::removeFromParent()
{
    if (!parent_)
        return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; }),
        siblings.end());
    parent_ = nullptr;
}

} // namespace platform::ui
