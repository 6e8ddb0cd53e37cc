/*
 * Passes the engine's download events to a weakly held delegate. `cancel_` is cleared on cancel,
 * failure and finish, so the engine's stop function runs at most once and never after the transfer
 * ended.
 */
#include "platform/web/WebDownload.h"

#include "platform/web/internal/AnswerOnce.h"

namespace platform {

Download::Download(WebRequest originalRequest, std::function<void()> cancel)
    : originalRequest_(std::move(originalRequest))
    , cancel_(std::move(cancel))
{
}

void Download::cancel()
{
    // Cleared before the call, so a `cancel()` re-entered from inside it finds nothing to run.
    if (auto cancel = std::exchange(cancel_, nullptr))
        cancel();
}

void Download::decideDestination(const WebResponse& response, const std::string& suggestedFilename,
    std::function<void(std::optional<std::filesystem::path>)> answer)
{
    auto delegate = delegate_.lock();
    // With no delegate the answer is no file, which cancels the download.
    if (!delegate) {
        answer(std::nullopt);
        return;
    }
    delegate->decideDestination(*this, response, suggestedFilename,
        answerOnce<std::optional<std::filesystem::path>>(std::move(answer), std::nullopt));
}

void Download::didFail(const WebError& error)
{
    cancel_ = nullptr;
    if (auto delegate = delegate_.lock())
        delegate->downloadDidFail(*this, error);
}

void Download::didFinish()
{
    cancel_ = nullptr;
    if (auto delegate = delegate_.lock())
        delegate->downloadDidFinish(*this);
}

} // namespace platform
