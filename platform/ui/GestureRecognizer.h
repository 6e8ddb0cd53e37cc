#pragma once

#include "platform/ui/Geometry.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform::ui {

class View;

// Receives the touches that hit-testing delivers to its view: a tap, or a
// drag that the window offers to the recognisers from the touched view up.
// A recogniser does not keep its target alive: the action closures capture
// what they need, weakly where a screen may go away first.
class GestureRecognizer {
public:
    virtual ~GestureRecognizer() = default;

    View* view() const { return view_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Where the last gesture happened, in the view's coordinates.
    Point location() const { return location_; }

protected:
    friend class View;
    friend class Window;
    // Whether this recogniser takes a tap at `point` (and acts on it).
    virtual bool recognizeTap(Point point) = 0;
    // A touch that came down at `start` (in the view's coordinates) has moved
    // `translation` (in the window's) past the tap slop: whether this
    // recogniser takes the drag. The one that does gets the rest of it.
    virtual bool beginDrag(Point /*start*/, Point /*translation*/) { return false; }
    virtual void dragMoved(Point /*translation*/) { }
    virtual void dragEnded(Point /*translation*/) { }
    // The touch went away (a grab was lost): the drag is given up, and what
    // it moved goes back to where it rests.
    virtual void dragCancelled() { }

    Point location_;

private:
    View* view_ = nullptr;
    bool enabled_ = true;
};

class TapGestureRecognizer final : public GestureRecognizer {
public:
    using Action = std::function<void(TapGestureRecognizer&)>;

    explicit TapGestureRecognizer(Action action) { actions_.push_back(std::move(action)); }
    void addAction(Action action) { actions_.push_back(std::move(action)); }

private:
    bool recognizeTap(Point point) override
    {
        location_ = point;
        auto actions = actions_;
        for (auto& action : actions) {
            if (action)
                action(*this);
        }
        return true;
    }

    std::vector<Action> actions_;
};

// A finger dragged across the view. It asks `shouldBegin` once the touch has
// moved past the tap slop, then runs its action as the drag begins, moves
// and ends (or is cancelled). Taps pass it by.
class PanGestureRecognizer final : public GestureRecognizer {
public:
    enum class State { possible, began, changed, ended, cancelled };
    using Action = std::function<void(PanGestureRecognizer&)>;
    using ShouldBegin = std::function<bool(const PanGestureRecognizer&)>;

    explicit PanGestureRecognizer(Action action)
        : action_(std::move(action))
    {
    }
    // Without one, every drag that reaches the view begins.
    void setShouldBegin(ShouldBegin shouldBegin) { shouldBegin_ = std::move(shouldBegin); }

    State state() const { return state_; }
    // How far the finger has moved since it came down, in the window's
    // coordinates (a view that scrolls moves under the finger).
    Point translation() const { return translation_; }
    // Where the finger came down, in the view's coordinates.
    Point startLocation() const { return location_; }
    // Whether the drag set out more across than down.
    bool isHorizontal() const { return horizontal_; }

private:
    bool recognizeTap(Point) override { return false; }
    bool beginDrag(Point start, Point translation) override;
    void dragMoved(Point translation) override;
    void dragEnded(Point translation) override;
    void dragCancelled() override;
    void run(State state);

    Action action_;
    ShouldBegin shouldBegin_;
    State state_ = State::possible;
    Point translation_;
    bool horizontal_ = false;
};

} // namespace platform::ui
