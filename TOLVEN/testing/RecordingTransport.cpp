/*
 * Keeps a copy of each request sent through this transport before passing it on to the next
 * transport, so tests can list them by a fragment of their address; one mutex guards the list
 * between sends and reads.
 */
#include "TOLVEN/testing/RecordingTransport.h"

#include "TOLVEN/signin/APISession.h"
#include "TOLVEN/signin/SharedInstanceSlots.h"

namespace tolven::testing {

RecordingTransport::RecordingTransport(std::shared_ptr<platform::Transport> next)
    : next_(std::move(next))
{
}

void RecordingTransport::send(
    platform::HttpRequest request, std::optional<std::filesystem::path> bodyFile, Completion completion)
{
    {
        platform::MutexLock guard(lock_);
        // The copy is taken here because the request is moved to the next transport below.
        sent_.push_back(request);
    }
    // The lock is already released, so it is not held while the next transport sends.
    next_->send(std::move(request), std::move(bodyFile), std::move(completion));
}

platform::DispatchQueue RecordingTransport::makeSerialQueue(std::string label)
{
    return next_->makeSerialQueue(std::move(label));
}

std::vector<platform::HttpRequest> RecordingTransport::requests(std::string_view path) const
{
    platform::MutexLock guard(lock_);
    std::vector<platform::HttpRequest> found;
    for (const auto& request : sent_) {
        // Substring match, so "/get-key" finds any request whose address contains it.
        if (request.url.find(path) != std::string::npos)
            found.push_back(request);
    }
    return found;
}

std::shared_ptr<RecordingTransport> recordApiSessionRequests()
{
    auto transport = std::make_shared<RecordingTransport>();
    auto& slot = detail::apiSessionSlot();
    // The shared session is replaced under the slot's mutex.
    platform::MutexLock guard(slot.mutex);
    slot.session = makeAPISession(transport);
    return transport;
}

} // namespace tolven::testing
