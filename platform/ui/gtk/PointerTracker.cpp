#include "platform/ui/gtk/PointerTracker.h"

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace platform::ui {

void PointerTracker::press(Point point)
{
    cancel();
    auto window = Application::shared().keyWindow();
    if (!window)
        return;
    window_ = window;
    pressed_ = true;
    window->touchBegan(point);
}

void PointerTracker::move(Point point)
{
    if (auto window = pressed_ ? window_.lock() : nullptr)
        window->touchMoved(point);
}

void PointerTracker::release(Point point)
{
    auto window = pressed_ ? window_.lock() : nullptr;
    pressed_ = false;
    window_.reset();
    if (window)
        window->touchEnded(point);
}

void PointerTracker::cancel()
{
    auto window = pressed_ ? window_.lock() : nullptr;
    pressed_ = false;
    window_.reset();
    if (window)
        window->touchCancelled();
}

} // namespace platform::ui
