// The photo's file address comes back from the stored user defaults, which
// anything on the phone may have damaged.
#include "platform/foundation/FileURL.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto path = platform::pathFromFileURL({ reinterpret_cast<const char*>(data), size });
    if (!path)
        return 0;
    // A file address always names an absolute path, and names it again once written back.
    if (!path->is_absolute())
        std::abort();
    auto again = platform::pathFromFileURL(platform::fileURLString(*path));
    if (!again || again->lexically_normal() != path->lexically_normal())
        std::abort();
    return 0;
}
