#pragma once

#include <optional>

// Where a test reaches inside the BlueZ connection. It defines it; only its
// own sources and tests (through platform/testing/Seams.h) include this.

namespace platform {

// The socket buffer, in bytes, through which BlueZ connections opened from
// now on send their advertisement (nothing: what the bus library chooses),
// so that a test fills it with a few messages.
void setBluezAdvertisingSendBufferForTesting(std::optional<int> bytes);

} // namespace platform
