#pragma once

#include "platform/security/Keychain.h"
#include "platform/security/SecurityStatus.h"

#include <cstdint>
#include <functional>
#include <span>

// Where a test reaches inside security. Security defines them; only its own
// sources and tests (through platform/testing/Seams.h) include this.

namespace platform {

// Replaces the secure random source (to script bytes or make it fail); an
// empty function restores the system's.
void setSecureRandomSourceForTesting(std::function<OSStatus(std::span<std::uint8_t>)> source);

// Runs at the start of every keychain operation, before the store is locked,
// as if another caller acted just before this one.
void setKeychainBeforeOperationHookForTesting(std::function<void(Keychain::Operation)> hook);

} // namespace platform
