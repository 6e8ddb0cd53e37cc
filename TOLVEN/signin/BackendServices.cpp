/*
 * Builds each backend request on the shared API session with its headers, parameters, encoding and
 * accepted statuses. Depending on the operation, User-Token comes from AppSession either always or
 * only when it is not empty. photoDownloadAddress checks and completes a photo address, which
 * profilePhoto then downloads into a file.
 */
#include "TOLVEN/signin/BackendServices.h"

#include "TOLVEN/signin/APISession.h"
#include "TOLVEN/signin/AppSession.h"

#include "platform/foundation/URLComponents.h"
#include <nlohmann/json.hpp>

#include <algorithm>

namespace tolven::backend {

namespace {

using platform::HttpHeaderList;
using platform::HttpMethod;
using platform::UrlEncoding;

// Goes through AppSession::shared(), which checks the main queue in debug builds, so these
// builders belong on the main queue.
void addUserTokenUnlessEmpty(HttpHeaderList& headers)
{
    if (!AppSession::shared().userToken.empty())
        headers.update("User-Token", AppSession::shared().userToken);
}

// The same six characters that the trim in photoDownloadAddress skips, so the trim and the
// inner-space check agree.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

std::shared_ptr<platform::DataRequest> employeeRecord(const URLList& urls, const std::optional<std::string>& idToken)
{
    HttpHeaderList headers;
    // An ID token that is present but empty is still sent, unlike in profilePhoto.
    if (idToken)
        headers.update("login-token", *idToken);
    auto request = apiSession()->requestWithParameters(
        urls.baseURL + urls.getUser, HttpMethod::get(), std::nullopt, UrlEncoding::methodDependent, headers);
    request->validateStatus();
    return request;
}

std::shared_ptr<platform::DataRequest> installReport(
    const URLList& urls, const std::string& email, const std::string& version)
{
    HttpHeaderList headers { { "User-Agent", "brantwickMcard" } };
    addUserTokenUnlessEmpty(headers);
    auto request = apiSession()->requestWithParameters(urls.baseURL + urls.setInstall, HttpMethod::post(),
        platform::Parameters { { "email", email }, { "version", version } }, UrlEncoding::httpBody, headers);
    request->validateStatus(200, 299);
    return request;
}

std::shared_ptr<platform::DataRequest> noticeList(const URLList& urls)
{
    HttpHeaderList headers { { "User-Agent", "brantwickMcard" } };
    addUserTokenUnlessEmpty(headers);
    auto request = apiSession()->requestWithParameters(urls.baseURL + urls.getNoti, HttpMethod::get(),
        platform::Parameters { { "type", "MOBILE" } }, UrlEncoding::queryString, headers);
    request->validateStatus(200, 299);
    return request;
}

std::shared_ptr<platform::DataRequest> parkingCars(const URLList& urls, const std::string& employeeNumber)
{
    // Unlike the other builders, the header is sent even when the token is empty.
    HttpHeaderList headers { { "User-Token", AppSession::shared().userToken } };
    auto request = apiSession()->requestWithParameters(urls.baseURL + urls.getParkingNumber, HttpMethod::get(),
        platform::Parameters { { "employeeNumber", employeeNumber } }, UrlEncoding::queryString, headers);
    request->validateStatus(200, 299);
    return request;
}

std::shared_ptr<platform::DataRequest> parkingFees(
    const URLList& urls, const std::string& employeeNumber, std::int64_t gubun)
{
    HttpHeaderList headers { { "User-Token", AppSession::shared().userToken } };
    // Any non-zero gubun, e.g. 1 or -1, asks for "PART"; only 0 asks for "MEM".
    platform::Parameters query { { "employeeNumber", employeeNumber }, { "parkingLotCode", "ALL" },
        { "driverType", gubun != 0 ? "PART" : "MEM" }, { "lateType", "ALL" } };
    auto request = apiSession()->requestWithParameters(
        urls.baseURL + urls.getCost, HttpMethod::get(), query, UrlEncoding::queryString, headers);
    request->validateStatus(200, 299);
    return request;
}

std::shared_ptr<platform::DataRequest> feeOrder(const URLList& urls, const nlohmann::json& order)
{
    HttpHeaderList headers { { "Content-Type", "application/json" }, { "User-Agent", "brantwickMcard" } };
    addUserTokenUnlessEmpty(headers);
    // The JSON is passed through as an encodable body rather than as form parameters.
    auto request = apiSession()->requestWithEncodable(
        urls.baseURL + urls.mobileOrderRequest, HttpMethod::post(), order, platform::ParameterEncoder::json, headers);
    request->validateStatus(200, 299);
    return request;
}

std::optional<std::string> photoDownloadAddress(const std::string& downloadUrl, const std::string& fileId)
{
    // An empty or all-blank string has no non-space character and gives nothing.
    auto begin = downloadUrl.find_first_not_of(" \t\n\r\f\v");
    if (begin == std::string::npos)
        return std::nullopt;
    auto end = downloadUrl.size();
    // begin points at a non-space character, so this loop stops at or before it and the length
    // below is at least 1.
    while (end > begin && isSpace(downloadUrl[end - 1]))
        --end;
    std::string_view trimmed = std::string_view(downloadUrl).substr(begin, end - begin);
    if (std::any_of(trimmed.begin(), trimmed.end(), isSpace))
        return std::nullopt;
    auto address = platform::URLComponents::parse(trimmed);
    // A host is required, so a relative path such as "/photo" gives nothing.
    if (!address || !address->host())
        return std::nullopt;
    auto items = address->percentEncodedQueryItems();
    // An existing "id" item, whatever its value, is kept and no second one is added. fileId is
    // escaped because the items are taken as already percent-encoded.
    if (std::none_of(items.begin(), items.end(), [](const platform::URLQueryItem& item) { return item.name == "id"; }))
        address->appendPercentEncodedQueryItems({ { "id", platform::percentEscape(fileId) } });
    return address->string();
}

std::shared_ptr<platform::DownloadRequest> profilePhoto(const std::string& address, const std::string& userToken,
    const std::optional<std::string>& idToken, const std::filesystem::path& destination)
{
    HttpHeaderList headers { { "User-Agent", "brantwickMcard" }, { "User-Token", userToken } };
    // login-token goes only with a non-empty ID token.
    if (idToken && !idToken->empty())
        headers.update("login-token", *idToken);
    return apiSession()->downloadToFile(
        address, destination, HttpMethod::get(), std::nullopt, UrlEncoding::methodDependent, headers);
}

} // namespace tolven::backend
