#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace devstack {

// The bytes of a file the devstack keeps across runs in its data folder (the
// certificate authority, the identity provider's signing key); nothing when
// there is none. Throws std::runtime_error, naming `what` and the file, when
// the file is there but cannot be read: what it holds may still be needed, so
// it is never taken for damaged and replaced.
std::optional<std::string> readKeptFile(const std::filesystem::path& path, const std::string& what);

} // namespace devstack
