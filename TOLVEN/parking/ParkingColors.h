#pragma once

#include "platform/ui/Color.h"

namespace tolven {

// The company's dark blue: outlines, titles and hairlines of the parking screens.
inline platform::ui::Color brandBlueColor()
{
    return platform::ui::Color::rgba(5 / 255.0, 23 / 255.0, 102 / 255.0, 1);
}

// The pay button's fill.
inline platform::ui::Color payBlueColor()
{
    return platform::ui::Color::rgba(24 / 255.0, 138 / 255.0, 214 / 255.0, 1);
}

} // namespace tolven
