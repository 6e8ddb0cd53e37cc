/*
 * Builds bounded copies of answered requests and keeps them in a mutex-guarded vector. recordOf
 * trims a request to the log's limits. record trims again for records built elsewhere, drops the
 * older half at capacity, and counts every request, so count() can exceed the size of all().
 */
#include "devstack/server/RequestLog.h"

#include "platform/net/HttpHeaderList.h"

#include <algorithm>

namespace devstack {

std::optional<std::string> RecordedRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (platform::equalsIgnoringCase(key, name))
            return value;
    }
    return std::nullopt;
}

std::optional<std::string> RecordedRequest::param(const std::string& name) const
{
    auto found = params.find(name);
    if (found == params.end())
        return std::nullopt;
    return found->second;
}

RecordedRequest RequestLog::recordOf(const httplib::Request& request)
{
    RecordedRequest recorded;
    recorded.method = request.method;
    recorded.path = request.path;
    // Only the first '?' splits: "/a?x=1?y" gives the query "x=1?y".
    if (auto mark = request.target.find('?'); mark != std::string::npos)
        recorded.query = request.target.substr(mark + 1);
    // The query and the headers are already bounded by the server; a form
    // body's parameters are not.
    std::size_t paramBytes = 0;
    for (const auto& [name, value] : request.params) {
        paramBytes += name.size() + value.size();
        // Stops at the first parameter that takes the running total past the limit, so that one
        // and all later ones are dropped; the multimap's key order decides which come first.
        if (paramBytes > bodyPrefixLimit)
            break;
        recorded.params.emplace(name, value);
    }
    for (const auto& [name, value] : request.headers)
        recorded.headers.emplace_back(name, value);
    // Copies the prefix only, never the whole body.
    recorded.body = request.body.substr(0, bodyPrefixLimit);
    recorded.bodySize = request.body.size();
    return recorded;
}

void RequestLog::record(RecordedRequest request)
{
    // A record built by hand may hold a longer body with bodySize left at 0; its size is taken
    // before the body is cut.
    request.bodySize = std::max(request.bodySize, request.body.size());
    if (request.body.size() > bodyPrefixLimit) {
        request.body.resize(bodyPrefixLimit);
        // resize alone keeps the capacity of the longer body.
        request.body.shrink_to_fit();
    }
    platform::MutexLock lock(mutex_);
    // Dropping the older half at once keeps recording cheap on average.
    if (requests_.size() == capacity)
        requests_.erase(requests_.begin(), requests_.begin() + capacity / 2);
    // With capacity 10000, the 10001st request first erases the oldest 5000, leaving 5001 after
    // the push.
    requests_.push_back(std::move(request));
    ++recorded_;
}

std::vector<RecordedRequest> RequestLog::all() const
{
    platform::MutexLock lock(mutex_);
    return requests_;
}

std::optional<RecordedRequest> RequestLog::last() const
{
    platform::MutexLock lock(mutex_);
    if (requests_.empty())
        return std::nullopt;
    return requests_.back();
}

std::size_t RequestLog::count() const
{
    platform::MutexLock lock(mutex_);
    return recorded_;
}

std::vector<RecordedRequest> RequestLog::forPath(std::string_view path) const
{
    platform::MutexLock lock(mutex_);
    std::vector<RecordedRequest> matching;
    for (const auto& request : requests_) {
        if (request.path == path)
            matching.push_back(request);
    }
    return matching;
}

void RequestLog::clear()
{
    platform::MutexLock lock(mutex_);
    requests_.clear();
    // Also resets count(), unlike the trimming in record().
    recorded_ = 0;
}

} // namespace devstack
