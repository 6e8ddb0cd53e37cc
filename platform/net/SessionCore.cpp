/*
 * Holds what a session's requests share: the configuration, interceptor, transport, and a serial
 * queue the transport makes. It also maps each started request's address to an owning pointer,
 * keeping the request alive until release.
 */
#include "platform/net/SessionCore.h"

#include <atomic>

namespace platform {

namespace {

std::string nextQueueLabel()
{
    // The atomic counter gives each session a distinct queue label, even across threads.
    static std::atomic<unsigned> counter { 0 };
    return "platform.net.session." + std::to_string(counter++);
}

} // namespace

SessionCore::SessionCore(HttpSessionConfiguration configuration, std::shared_ptr<RequestInterceptor> interceptor,
    std::shared_ptr<Transport> transport)
    : configuration(std::move(configuration))
    , interceptor(std::move(interceptor))
    , transport(std::move(transport))
    , queue(this->transport->makeSerialQueue(nextQueueLabel()))
{
}

void SessionCore::retain(std::shared_ptr<Request> request)
{
    MutexLock lock(mutex_);
    const Request* key = request.get();
    // emplace keeps the existing entry if the same request is retained twice.
    inFlight_.emplace(key, std::move(request));
}

void SessionCore::release(const Request* request)
{
    // Moved out so that the request is destroyed after the lock is released; an unknown pointer
    // does nothing.
    std::shared_ptr<Request> finished;
    {
        MutexLock lock(mutex_);
        auto found = inFlight_.find(request);
        if (found == inFlight_.end())
            return;
        finished = std::move(found->second);
        inFlight_.erase(found);
    }
}

std::size_t SessionCore::requestsInFlight() const
{
    MutexLock lock(mutex_);
    return inFlight_.size();
}

} // namespace platform
