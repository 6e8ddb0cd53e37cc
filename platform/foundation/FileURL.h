#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The "file://" address of an absolute path, percent-escaped as the
// platform's file URLs are ("file:///a%20b/c.jpg"); a relative path is taken
// from the current folder.
std::string fileURLString(const std::filesystem::path& path);

// The path a "file://" address names; nothing for any other address, one
// with a host, or one that is not well-formed.
std::optional<std::filesystem::path> pathFromFileURL(std::string_view address);

} // namespace platform
