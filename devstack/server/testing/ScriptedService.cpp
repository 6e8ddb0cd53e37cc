/*
 * Keeps a table of handlers keyed by the exact method and path, filled through on(), which reply()
 * and staySilent() both call, and read by dispatch(), which every GET, POST, PUT, PATCH and DELETE
 * reaches. The table is shared between the test's thread and the server's workers, so each write
 * and each lookup holds mutex_.
 */
#include "devstack/server/testing/ScriptedService.h"

namespace devstack::testing {

void ScriptedService::on(const std::string& method, const std::string& path, Handler handler)
{
    platform::MutexLock lock(mutex_);
    // A second call for the same method and path replaces the first handler, which is how a test
    // changes an answer while the service runs.
    handlers_.insert_or_assign({ method, path }, std::move(handler));
}

void ScriptedService::reply(
    const std::string& method, const std::string& path, int status, std::string body, std::string contentType)
{
    on(method, path,
        [status, body = std::move(body), contentType = std::move(contentType)](
            const httplib::Request&, httplib::Response& response) {
            response.status = status;
            // With both empty the response gets no content at all, so only the status goes out.
            if (!body.empty() || !contentType.empty())
                response.set_content(body, contentType);
        });
}

void ScriptedService::staySilent(const std::string& method, const std::string& path, double seconds)
{
    on(method, path, [this, seconds](const httplib::Request&, httplib::Response& response) {
        holdWhileRunning(seconds);
        // Set only once the wait has ended.
        response.status = 504;
    });
}

void ScriptedService::installRoutes(httplib::Server& server)
{
    auto handler
        = [this](const httplib::Request& request, httplib::Response& response) { dispatch(request, response); };
    // ".*" takes every path, so the table alone decides which requests are scripted.
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Patch(".*", handler);
    server.Delete(".*", handler);
}

void ScriptedService::dispatch(const httplib::Request& request, httplib::Response& response)
{
    // The handler is copied out under the lock and run after it is released, so a handler that
    // waits, as staySilent's does, blocks neither on() nor other requests' lookups.
    Handler handler;
    {
        platform::MutexLock lock(mutex_);
        auto found = handlers_.find({ request.method, request.path });
        if (found != handlers_.end())
            handler = found->second;
    }
    if (!handler) {
        replyJson(response, 404, R"({"error":"not scripted"})");
        return;
    }
    handler(request, response);
}

} // namespace devstack::testing
