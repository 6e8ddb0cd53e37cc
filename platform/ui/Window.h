#pragma once

#include "platform/ui/View.h"

namespace platform::ui {

class ViewController;
class WindowScene;

enum class UserInterfaceStyle { unspecified, light, dark };

// The root of a view tree on the screen. It owns its root screen; screens
// presented over it put their views here too, above the root's.
class Window : public View {
public:
    // Fills the main screen and joins `scene` (held weakly) when given.
    explicit Window(const std::shared_ptr<WindowScene>& scene = nullptr);
    ~Window() override;
    std::string className() const override { return "Window"; }

    const std::shared_ptr<ViewController>& rootViewController() const { return rootViewController_; }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    void makeKeyAndVisible();
    void makeKey();
    bool isKeyWindow() const;

    std::shared_ptr<WindowScene> windowScene() const { return scene_.lock(); }
    UserInterfaceStyle overrideUserInterfaceStyle() const { return style_; }
    void setOverrideUserInterfaceStyle(UserInterfaceStyle style)
    {
        style_ = style;
        setNeedsDisplay();
    }

    // The view that receives typed text and shows its input view.
    View* firstResponder() const { return firstResponder_.lock().get(); }
    void setFirstResponder(View* view);

    // Coalesces layout requests into one pass on the main queue.
    void scheduleLayout();

    // A tap at `pointInWindow`, as a finger's arrives: hit-testing picks the
    // view, and the tap goes up the tree from there until a view takes it.
    // True when one did.
    bool sendTap(Point pointInWindow);

    // How far a finger may wander and still tap.
    static constexpr double tapSlop = 8;
    // One touch, from a pointer or a finger, in the window's coordinates. A
    // touch that lets go within tapSlop of where it came down taps there
    // (sendTap); one that moves further is a drag, offered to the recognisers
    // of the view hit where it came down and then of each superview, until
    // one takes it; that one follows the touch to its end. A new touch ends
    // one still under way as if cancelled. Main queue only.
    void touchBegan(Point point);
    void touchMoved(Point point);
    // True when a tap or a drag took the touch.
    bool touchEnded(Point point);
    // The touch went away: nothing is tapped, and the recogniser that took a
    // drag hears it was cancelled, so that what it moved goes back to rest.
    void touchCancelled();

private:
    struct Touch {
        Point start;
        bool dragging = false;
        std::weak_ptr<GestureRecognizer> recognizer;
    };
    void beginDrag(Point point);

    // The root screen comes on screen: will-appear and a layout now, did-appear next.
    void rootAppears();

    std::shared_ptr<ViewController> rootViewController_;
    std::weak_ptr<WindowScene> scene_;
    UserInterfaceStyle style_ = UserInterfaceStyle::unspecified;
    std::weak_ptr<View> firstResponder_;
    bool layoutScheduled_ = false;
    std::optional<Touch> touch_;
};

} // namespace platform::ui
