#pragma once

#include "platform/foundation/Mutex.h"
#include "platform/net/Transport.h"

#include <memory>
#include <vector>

namespace tolven::testing {

// Keeps a copy of each request as its session hands it over (adapted by the
// session's interceptor) and sends it on through `next`. The devstack's
// servers do not record a header whose value is empty; this does.
class RecordingTransport final : public platform::Transport {
public:
    explicit RecordingTransport(std::shared_ptr<platform::Transport> next = platform::sharedTransport());

    void send(
        platform::HttpRequest request, std::optional<std::filesystem::path> bodyFile, Completion completion) override;
    platform::DispatchQueue makeSerialQueue(std::string label) override;

    // The requests sent so far whose address contains `path`, in sending order.
    std::vector<platform::HttpRequest> requests(std::string_view path) const;

private:
    std::shared_ptr<platform::Transport> next_;
    mutable platform::Mutex lock_;
    std::vector<platform::HttpRequest> sent_ GUARDED_BY(lock_);
};

// Puts a new shared API session in place whose requests go through a
// recording transport, and returns the transport. Call it with no request in
// flight, after resetSigninSharedState().
std::shared_ptr<RecordingTransport> recordApiSessionRequests();

} // namespace tolven::testing
