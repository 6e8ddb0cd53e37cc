#pragma once

#include "platform/ui/Geometry.h"

#include <optional>

namespace platform::ui {
class DesktopShell;
}

namespace platform::ui::testing {

// Where a point of the phone's screen lies in the shell window's surface,
// the coordinates a display's input uses.
Point surfacePointOf(const DesktopShell& shell, Point screenPoint);

// The size of the shell window's surface once it is shown; nothing before.
std::optional<Size> surfaceSizeOf(const DesktopShell& shell);

} // namespace platform::ui::testing
