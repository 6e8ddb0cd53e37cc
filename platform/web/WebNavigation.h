#pragma once

#include <optional>
#include <string>

namespace platform {

// What a page asked to load. The address is absent when the engine could not
// make one of what the page gave. Loading a request sends its method and,
// for a POST, its body; any other method loads as a GET.
struct WebRequest {
    std::optional<std::string> url;
    std::string httpMethod = "GET";
    // A POST's body: form fields as application/x-www-form-urlencoded text
    // in UTF-8, the one kind a page posts that engines hand over. Absent
    // when the engine could not read it (WebKitGTK: a multipart or text
    // form, or one in another character set).
    std::optional<std::string> httpBody {};

    bool operator==(const WebRequest&) const = default;
};

struct WebResponse {
    std::optional<std::string> url;
    // Absent when the response did not come over HTTP (a file, data or about address).
    std::optional<int> httpStatusCode;
    std::string mimeType;
    std::optional<std::string> suggestedFilename;
};

struct FrameInfo {
    // Absent where the engine cannot tell yet. WebKitGTK never tells at the
    // navigation action; NavigationResponse::isForMainFrame always tells.
    std::optional<bool> isMainFrame;
};

enum class NavigationType { linkActivated, formSubmitted, backForward, reload, formResubmitted, other };

struct NavigationAction {
    WebRequest request;
    // Absent for a navigation that opens a new window (a link with a blank target).
    std::optional<FrameInfo> targetFrame;
    NavigationType navigationType = NavigationType::other;
};

struct NavigationResponse {
    WebResponse response;
    bool isForMainFrame = true;
    bool canShowMIMEType = true;
};

enum class NavigationActionPolicy { cancel, allow, download };
enum class NavigationResponsePolicy { cancel, allow, download };

// What a script asked of a window it opened; the engine fills what it knows.
struct WindowFeatures {
    std::optional<double> width;
    std::optional<double> height;
};

struct WebError {
    std::string domain;
    int code = 0;
    std::string description;
    std::optional<std::string> failingURL;
};

} // namespace platform
