#pragma once

#include <chrono>
#include <optional>

// Where a test reaches inside persistence. Persistence defines it; only its
// own sources and tests (through platform/testing/Seams.h) include this.

namespace platform {

// How long a persistent store opened from now on waits for another
// connection's lock; nothing restores the usual few seconds.
void setStoreBusyTimeoutForTesting(std::optional<std::chrono::milliseconds> timeout);

} // namespace platform
