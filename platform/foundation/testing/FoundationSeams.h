#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

// Where a test reaches inside foundation. Foundation defines them; only its
// own sources and tests (through platform/testing/Seams.h) include this.

namespace platform {

// Receives every console line in place of standard output; an empty function
// restores standard output.
void setConsoleSinkForTesting(std::function<void(std::string_view)> sink);

// Runs between writing an atomic write's temporary file and renaming it. A
// hook that throws simulates a crash at that moment.
void setBeforeRenameHookForTesting(std::function<void(const std::filesystem::path& temporary)> hook);

} // namespace platform
