/*
 * Holds one shared description of the display and posts the capture notification only when the
 * flag actually changes; tests reset it by assigning a fresh default.
 */
#include "platform/ui/Screen.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/testing/UiSeams.h"

namespace platform::ui {

Screen& Screen::main()
{
    static Screen screen;
    return screen;
}

void Screen::setCaptured(bool captured)
{
    if (captured == captured_)
        return;
    captured_ = captured;
    NotificationCenter::defaultCenter().post({ capturedDidChangeNotification, {} });
}

void resetScreenForTesting()
{
    Screen::main() = Screen();
}

} // namespace platform::ui
