#pragma once

#include "platform/ui/Color.h"

namespace tolven {

// The company's dark blue: outlines, titles and hairlines of the parking screens.
inline platform::ui::Color brandBlueColor()
{
    return platform::ui::Color::rgba(5 / 255.0, 23 / 255.0, 102 / 255.0, 1);
}

} // namespace tolven
