#pragma once

#include "platform/ui/Geometry.h"

#include <filesystem>
#include <optional>

namespace platform::ui {
class DesktopShell;
}

namespace platform::ui::testing {

// Where a point of the phone's screen lies in the shell's window, the
// coordinates of saveWindowPicture()'s picture.
Point windowPointOf(const DesktopShell& shell, Point screenPoint);
// Where a point of the phone's screen lies in the shell window's surface,
// the coordinates a display's input uses.
Point surfacePointOf(const DesktopShell& shell, Point screenPoint);

// The size of the shell window's surface once it is shown; nothing before.
std::optional<Size> surfaceSizeOf(const DesktopShell& shell);

// What the shell window shows now (the drawn screen and the pages over it),
// as a PNG file; false when it cannot be drawn.
bool saveWindowPicture(const DesktopShell& shell, const std::filesystem::path& path);

} // namespace platform::ui::testing
