/*
 * Keeps the per-path fault table behind one mutex. set replaces any fault already on the path, and
 * take returns a copy of the fault and counts down a limited one.
 */
#include "devstack/gateway/EndpointFaults.h"

namespace devstack {

void EndpointFaults::set(const std::string& path, EndpointFault fault)
{
    platform::MutexLock lock(mutex_);
    faults_.insert_or_assign(path, std::move(fault));
}

void EndpointFaults::clear(const std::string& path)
{
    platform::MutexLock lock(mutex_);
    faults_.erase(path);
}

void EndpointFaults::clearAll()
{
    platform::MutexLock lock(mutex_);
    faults_.clear();
}

std::optional<EndpointFault> EndpointFaults::take(const std::string& path)
{
    platform::MutexLock lock(mutex_);
    auto found = faults_.find(path);
    if (found == faults_.end())
        return std::nullopt;
    EndpointFault fault = found->second;
    // The copy is taken first, so the request that uses a fault up still gets it. With times 2,
    // the second take erases the entry and a third take finds nothing. A negative count never
    // changes.
    if (found->second.times > 0 && --found->second.times == 0)
        faults_.erase(found);
    return fault;
}

} // namespace devstack
