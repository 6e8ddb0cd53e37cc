/*
 * Converts between paths and file URLs with GLib, whose returned strings GText frees.
 */
#include "platform/foundation/FileURL.h"

#include <glib.h>

#include <memory>

namespace platform {

namespace {

using GText = std::unique_ptr<char, decltype(&g_free)>;

} // namespace

std::string fileURLString(const std::filesystem::path& path)
{
    // GLib needs an absolute path: "a/../b" run from /home becomes /home/b.
    auto absolute = std::filesystem::absolute(path).lexically_normal();
    GText uri(g_filename_to_uri(absolute.c_str(), nullptr, nullptr), g_free);
    // GLib returns null when it cannot convert, giving empty text.
    return uri ? uri.get() : std::string();
}

std::optional<std::filesystem::path> pathFromFileURL(std::string_view address)
{
    // GLib reads up to a NUL, which a well-formed address never holds.
    if (address.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string text(address);
    char* host = nullptr;
    GText path(g_filename_from_uri(text.c_str(), &host, nullptr), g_free);
    GText hostText(host, g_free);
    if (!path || (hostText && *hostText))
        return std::nullopt;
    return std::filesystem::path(path.get());
}

} // namespace platform
