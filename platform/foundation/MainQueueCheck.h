#pragma once

#include "platform/foundation/Scheduler.h"

#include <cstdio>
#include <cstdlib>

// PLATFORM_DCHECK_ON_MAIN_QUEUE() opens an entry point that runs on the main
// queue only. In builds with checks (assertions on, or TOLVEN_DCHECKS, which
// the test builds set) a call from anywhere else aborts and names the entry
// point; in other builds it costs nothing. A block that another queue runs
// with sync() from a main-queue block counts as on the main queue, as the
// main queue waits for it.

#if !defined(NDEBUG) || defined(TOLVEN_DCHECKS)
#define PLATFORM_DCHECK_IS_ON 1
#else
#define PLATFORM_DCHECK_IS_ON 0
#endif

namespace platform::detail {

[[noreturn]] inline void offMainQueue(const char* function, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: %s runs on the main queue only, and was called off it\n", file, line, function);
    std::fflush(stderr);
    std::abort();
}

} // namespace platform::detail

#if PLATFORM_DCHECK_IS_ON
#define PLATFORM_DCHECK_ON_MAIN_QUEUE()                                                                                \
    do {                                                                                                               \
        if (!::platform::scheduler().isOnMainQueue())                                                                  \
            ::platform::detail::offMainQueue(__PRETTY_FUNCTION__, __FILE__, __LINE__);                                 \
    } while (false)
#else
#define PLATFORM_DCHECK_ON_MAIN_QUEUE()                                                                                \
    do {                                                                                                               \
    } while (false)
#endif
