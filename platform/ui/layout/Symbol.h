#pragma once

#include <cstdint>
#include <limits>

namespace platform::ui {

// A column of the simplex tableau. External symbols are the caller's
// variables and may take any value; the others are kept at zero or above:
// slack variables turn inequalities into equations, error variables measure
// how far a non-required constraint is off, and dummy variables (always zero)
// mark required equalities so that they can be found again to be removed.
using SymbolId = std::uint32_t;
constexpr SymbolId noSymbol = std::numeric_limits<SymbolId>::max();

enum class SymbolKind : std::uint8_t { external, slack, error, dummy };

} // namespace platform::ui
