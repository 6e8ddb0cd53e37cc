#pragma once

#include "platform/security/Keychain.h"
#include "platform/security/SecurityStatus.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

// The places where a test reaches inside the platform: outputs it captures,
// failures it injects and shared state it puts back between tests. The
// platform library defines them; only tests and their helpers include this.

namespace platform {

// Receives every console line in place of standard output; an empty function
// restores standard output.
void setConsoleSinkForTesting(std::function<void(std::string_view)> sink);

// Runs between writing an atomic write's temporary file and renaming it. A
// hook that throws simulates a crash at that moment.
void setBeforeRenameHookForTesting(std::function<void(const std::filesystem::path& temporary)> hook);

// Replaces the secure random source (to script bytes or make it fail); an
// empty function restores the system's.
void setSecureRandomSourceForTesting(std::function<OSStatus(std::span<std::uint8_t>)> source);

// Runs at the start of every keychain operation, before the store is locked,
// as if another caller acted just before this one.
void setKeychainBeforeOperationHookForTesting(std::function<void(Keychain::Operation)> hook);

// How long a persistent store opened from now on waits for another
// connection's lock; nothing restores the usual few seconds.
void setStoreBusyTimeoutForTesting(std::optional<std::chrono::milliseconds> timeout);

// The socket buffer, in bytes, through which BlueZ connections opened from
// now on send their advertisement (nothing: what the bus library chooses),
// so that a test fills it with a few messages.
void setBluezAdvertisingSendBufferForTesting(std::optional<int> bytes);

// Forgets the identity provider's clock offset learnt so far.
void resetProviderClockForTesting();

namespace ui {

// Forgets the application's scenes, windows, state and records, so each test
// starts alike.
void resetApplicationForTesting();

// Puts the main screen back as it starts: not captured.
void resetScreenForTesting();

} // namespace ui

} // namespace platform
