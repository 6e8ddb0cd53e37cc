/*
 * Implements DownloadRequest's validations and its completion. The completion names the
 * destination file only when the request finished without an error.
 */
#include "platform/net/DownloadRequest.h"

namespace platform {

DownloadRequest& DownloadRequest::validateStatus()
{
    addValidation(StatusValidation {});
    return *this;
}

DownloadRequest& DownloadRequest::validateStatus(int first, int last)
{
    addValidation(StatusValidation { first, last, false });
    return *this;
}

DownloadRequest& DownloadRequest::curlDescription(std::function<void(const std::string&)> handler)
{
    setCurlHandler(std::move(handler));
    return *this;
}

void DownloadRequest::onDownloadResponse(
    const DispatchQueue& queue, std::function<void(const DownloadResponse&)> completion)
{
    // The destination is captured when onDownloadResponse is called, not when the transfer ends.
    start(queue, nullptr, [destination = destination(), completion = std::move(completion)](RawResponse raw) {
        std::optional<std::filesystem::path> file;
        // On any error the file is left empty, so the caller never receives a path to a partial
        // download.
        if (!raw.error)
            file = destination;
        completion(DownloadResponse {
            std::move(raw.request), std::move(raw.response), std::move(file), std::move(raw.error) });
    });
}

} // namespace platform
