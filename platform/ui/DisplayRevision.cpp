#include "platform/ui/DisplayRevision.h"

#include <atomic>

namespace platform::ui {

namespace {

// Atomic only so that trees built on other threads in tests stay race-free.
std::atomic<std::uint64_t> revision { 0 };

} // namespace

std::uint64_t displayRevision()
{
    return revision.load(std::memory_order_relaxed);
}

void noteDisplayChange()
{
    revision.fetch_add(1, std::memory_order_relaxed);
}

} // namespace platform::ui
