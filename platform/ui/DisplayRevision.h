#pragma once

#include <cstdint>

namespace platform::ui {

// Counts the changes to what the screen shows. Every view and layer setter
// that changes what the renderer draws raises it (View::setNeedsDisplay()),
// so a window on a display draws again after a change and never in between;
// animations between changes are the frame clock's (nextAnimationFrameTime()).
// Raised and read on the main queue, like the tree.
std::uint64_t displayRevision();
void noteDisplayChange();

} // namespace platform::ui
