/*
 * Turns a pointer's press, moves and release into one touch of the window that was key at the
 * press. The window is held weakly, so a window that goes away mid-touch gets no more calls.
 */
#include "platform/ui/gtk/PointerTracker.h"

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <utility>

namespace platform::ui {

void PointerTracker::press(Point point)
{
    // A press that arrives while a touch is still under way ends that touch first, so a window
    // never sees two begins in a row.
    cancel();
    auto window = Application::shared().keyWindow();
    if (!window)
        return;
    window_ = window;
    window->touchBegan(point);
}

void PointerTracker::move(Point point)
{
    if (auto window = window_.lock())
        window->touchMoved(point);
}

void PointerTracker::release(Point point)
{
    // std::exchange clears the touch before the call, so a release or a cancel reaches the window
    // at most once.
    if (auto window = std::exchange(window_, {}).lock())
        window->touchEnded(point);
}

void PointerTracker::cancel()
{
    if (auto window = std::exchange(window_, {}).lock())
        window->touchCancelled();
}

} // namespace platform::ui
