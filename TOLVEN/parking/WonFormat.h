#pragma once

#include "platform/foundation/NumberFormatter.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tolven {

// The one formatter of the fee cells: ko_KR, digits grouped, no fraction.
// Made once, on first use, from any thread.
const platform::NumberFormatter& wonFormatter();

// A won amount as grouped digits without unit ("1,234,567"); an absent value
// is 0, and "0" when the formatter gives nothing.
std::string wonString(std::optional<std::int64_t> value);

// As wonString, with a new formatter on each call (the total, once per change).
std::string formatWon(std::int64_t value);

} // namespace tolven
