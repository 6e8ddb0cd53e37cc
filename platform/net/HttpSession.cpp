/*
 * Each session is a thin front over one SessionCore that holds the configuration, interceptor and
 * transport and is shared with every request the session makes. Each factory builds an HttpRequest
 * with the configuration's request timeout, writes parameters or an encoded value into it, and
 * passes the request with any encoding error to a new DataRequest or DownloadRequest. Encoding
 * failures are not thrown here; they travel inside the request.
 */
#include "platform/net/HttpSession.h"

#include "platform/net/SessionCore.h"

#include <nlohmann/json.hpp>

namespace platform {

HttpSession::HttpSession(HttpSessionConfiguration configuration, std::shared_ptr<RequestInterceptor> interceptor,
    std::shared_ptr<Transport> transport)
    : core_(std::make_shared<SessionCore>(std::move(configuration), std::move(interceptor), std::move(transport)))
{
}

HttpSession::~HttpSession() = default;

const HttpSessionConfiguration& HttpSession::configuration() const
{
    return core_->configuration;
}

std::shared_ptr<DataRequest> HttpSession::requestWithParameters(std::string url, HttpMethod method,
    std::optional<Parameters> parameters, UrlEncoding encoding, HttpHeaderList headers)
{
    // Aggregate order: address, method, headers, an empty body, then the timeout; the other fields
    // keep their defaults, so redirects are followed, the body is no credential and no cookie
    // storage is attached.
    HttpRequest request { std::move(url), std::move(method), std::move(headers), {},
        core_->configuration.timeoutIntervalForRequest };
    std::optional<HttpClientError> error;
    // Without parameters no error arises and the address is left as given.
    if (parameters)
        error = encodeParameters(request, *parameters, encoding);
    return std::make_shared<DataRequest>(core_, std::move(request), std::move(error));
}

std::shared_ptr<DataRequest> HttpSession::requestWithEncodable(
    std::string url, HttpMethod method, const nlohmann::json& value, ParameterEncoder encoder, HttpHeaderList headers)
{
    HttpRequest request { std::move(url), std::move(method), std::move(headers), {},
        core_->configuration.timeoutIntervalForRequest };
    auto error = encodeValue(request, value, encoder);
    return std::make_shared<DataRequest>(core_, std::move(request), std::move(error));
}

std::shared_ptr<DataRequest> HttpSession::failedRequest(
    std::string url, HttpMethod method, HttpHeaderList headers, std::string reason)
{
    HttpRequest request { std::move(url), std::move(method), std::move(headers), {},
        core_->configuration.timeoutIntervalForRequest };
    // Reached from the template overload when to_json throws: the request keeps its address and
    // headers, has no body, and carries the exception's message as its encoding error.
    return std::make_shared<DataRequest>(core_, std::move(request), HttpClientError::encodingFailed(std::move(reason)));
}

std::shared_ptr<DownloadRequest> HttpSession::downloadToFile(std::string url, std::filesystem::path destination,
    HttpMethod method, std::optional<Parameters> parameters, UrlEncoding encoding, HttpHeaderList headers)
{
    HttpRequest request { std::move(url), std::move(method), std::move(headers), {},
        core_->configuration.timeoutIntervalForRequest };
    std::optional<HttpClientError> error;
    if (parameters)
        error = encodeParameters(request, *parameters, encoding);
    return std::make_shared<DownloadRequest>(core_, std::move(request), std::move(error), std::move(destination));
}

HttpSession& defaultHttpSession()
{
    // Never destroyed: requests may still complete while the process exits.
    static auto* session = new HttpSession();
    // A function-local static is initialised once even when first callers race, so every caller
    // gets the same session.
    return *session;
}

std::size_t HttpSession::requestsInFlight() const
{
    return core_->requestsInFlight();
}

} // namespace platform
