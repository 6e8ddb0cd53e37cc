#pragma once

#include "platform/web/WebNavigation.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class Download;

// Told where a download goes and how it ended, on the main queue.
class DownloadDelegate {
public:
    virtual ~DownloadDelegate() = default;

    // `completionHandler` takes the file to write, or nothing to cancel the
    // download; call it exactly once, now or later.
    virtual void decideDestination(Download& download, const WebResponse& response,
        const std::string& suggestedFilename,
        std::function<void(std::optional<std::filesystem::path>)> completionHandler)
        = 0;
    virtual void downloadDidFail(Download&, const WebError&) { }
    virtual void downloadDidFinish(Download&) { }
};

// A navigation that became a download. A download without a delegate when its
// destination is asked for is cancelled.
class Download {
public:
    // `cancel` stops the engine's transfer; the engine calls the event
    // functions below as the transfer goes on.
    Download(WebRequest originalRequest, std::function<void()> cancel);
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    const WebRequest& originalRequest() const { return originalRequest_; }
    std::shared_ptr<DownloadDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<DownloadDelegate> delegate) { delegate_ = std::move(delegate); }
    void cancel();

    // For the engine. The destination's answer reaches `answer` exactly once.
    void decideDestination(const WebResponse& response, const std::string& suggestedFilename,
        std::function<void(std::optional<std::filesystem::path>)> answer);
    void didFail(const WebError& error);
    void didFinish();

private:
    WebRequest originalRequest_;
    std::function<void()> cancel_;
    std::weak_ptr<DownloadDelegate> delegate_;
};

} // namespace platform
