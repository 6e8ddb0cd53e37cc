#pragma once

#include "platform/ui/layout/LayoutPriority.h"

#include <cmath>

namespace platform::ui {

// How much a constraint counts. A required one must hold. The others are met
// as far as they can be, strictly by priority: no amount of error at one
// priority is traded for any error at a higher one, and errors at one
// priority add up. Stays, which only settle what nothing else decides, come
// below every priority a constraint can have.
struct Strength {
    float priority = layoutPriorityRequired;

    static Strength required() { return { layoutPriorityRequired }; }
    static Strength stay() { return { 0 }; }
    // Priorities from 1 to 1000, as constraints allow; anything at 1000 or
    // above, or not a number, is required.
    static Strength forPriority(LayoutPriority priority)
    {
        if (!(priority < layoutPriorityRequired))
            return required();
        return { priority < 1 ? 1.0f : priority };
    }

    bool isRequired() const { return priority >= layoutPriorityRequired; }
};

} // namespace platform::ui
