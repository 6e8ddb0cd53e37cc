/*
 * Writes console lines to stdout, or to a sink that tests install, both under one mutex so that
 * concurrent calls do not interleave.
 */
#include "platform/foundation/Console.h"

#include "platform/foundation/Mutex.h"
#include "platform/foundation/testing/FoundationSeams.h"

#include <cstdio>

namespace platform {

namespace {

Mutex mutex;
std::function<void(std::string_view)> sink GUARDED_BY(mutex);

} // namespace

void console(std::string_view line)
{
    // The sink runs under the lock, so it must not call console() itself.
    MutexLock lock(mutex);
    if (sink) {
        sink(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void setConsoleSinkForTesting(std::function<void(std::string_view)> replacement)
{
    MutexLock lock(mutex);
    sink = std::move(replacement);
}

} // namespace platform
