/*
 * A section and row pair, ordered by section first, then row.
 */
#pragma once

#include <compare>

namespace platform::ui {

struct IndexPath {
    int section = 0;
    int row = 0;
    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

} // namespace platform::ui
