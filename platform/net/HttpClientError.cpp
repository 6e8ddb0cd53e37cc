/*
 * Builds each HttpClientError kind with a fixed English prefix in front of the given reason. It
 * also keeps the detail that kind exposes: the interceptor's error, the rejected status, or the
 * transport error.
 */
#include "platform/net/HttpClientError.h"

namespace platform {

HttpClientError HttpClientError::adaptationFailed(DomainError underlying)
{
    // The description is built from underlying before underlying is moved into the error;
    // reversing these two steps would lose the text.
    HttpClientError error(Kind::adaptationFailed, "Request adaptation failed with error: " + underlying.description);
    error.underlying_ = std::move(underlying);
    return error;
}

HttpClientError HttpClientError::encodingFailed(std::string reason)
{
    return HttpClientError(Kind::encodingFailed, "Parameter encoding failed: " + reason);
}

HttpClientError HttpClientError::unacceptableStatus(int statusCode)
{
    // For example, status 404 gives "Response status code was unacceptable: 404." with
    // responseCode() returning 404.
    HttpClientError error(
        Kind::validationFailed, "Response status code was unacceptable: " + std::to_string(statusCode) + ".");
    error.responseCode_ = statusCode;
    return error;
}

HttpClientError HttpClientError::unacceptableContentType(std::string reason)
{
    return HttpClientError(Kind::validationFailed, "Response content type was unacceptable: " + reason);
}

HttpClientError HttpClientError::decodingFailed(std::string reason)
{
    return HttpClientError(Kind::decodingFailed, "Response could not be decoded: " + reason);
}

HttpClientError HttpClientError::transportFailed(TransportError transport)
{
    // The message is read before transport is moved, for the same reason as in adaptationFailed.
    HttpClientError error(Kind::transportFailed, "The transfer failed: " + transport.message);
    error.transport_ = std::move(transport);
    return error;
}

} // namespace platform
