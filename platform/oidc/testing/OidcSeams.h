#pragma once

// Where a test reaches inside the OpenID Connect client. It defines it; only
// its own sources and tests (through platform/testing/Seams.h) include this.

namespace platform {

// Forgets the identity provider's clock offset learnt so far.
void resetProviderClockForTesting();

} // namespace platform
