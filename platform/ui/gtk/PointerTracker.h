#pragma once

#include "platform/ui/Geometry.h"

#include <memory>

namespace platform::ui {

class Window;

// Reads a mouse button or a finger on a window as the phone reads a finger:
// a press, its motion and its release become one touch of the key window
// where the press began (Window::touchBegan and on), so the toolkit's
// hit-testing and gesture recognisers tell a tap from a drag and decide
// what it moves. Points are in the key window's coordinates. Main queue only.
class PointerTracker {
public:
    void press(Point point);
    void move(Point point);
    void release(Point point);
    // The pointer went away (a grab was lost): nothing is tapped, and a drag
    // is cancelled (Window::touchCancelled).
    void cancel();

private:
    // The window of the touch under way; none between touches.
    std::weak_ptr<Window> window_;
};

} // namespace platform::ui
