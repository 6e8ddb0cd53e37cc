#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class WebPage;

enum class UserScriptInjectionTime { atDocumentStart, atDocumentEnd };

// A script the engine runs in every page it loads, before the page's own
// scripts when injected at document start.
struct UserScript {
    std::string source;
    UserScriptInjectionTime injectionTime = UserScriptInjectionTime::atDocumentEnd;
    bool forMainFrameOnly = true;
};

// The user scripts of the web views that share it. Scripts added later reach
// the pages loaded afterwards.
class UserContentController {
public:
    void addUserScript(UserScript script) { scripts_.push_back(std::move(script)); }
    void removeAllUserScripts() { scripts_.clear(); }
    const std::vector<UserScript>& userScripts() const { return scripts_; }

private:
    std::vector<UserScript> scripts_;
};

// Where cookies, storage and caches live. The default store keeps them in the
// application's data folder across launches; a non-persistent one keeps them in
// memory only, for as long as a web view uses it, and shares them with no
// other store.
class WebsiteDataStore {
public:
    // One per data folder (tests move it), made on first use.
    static std::shared_ptr<WebsiteDataStore> defaultDataStore();
    static std::shared_ptr<WebsiteDataStore> nonPersistentDataStore();

    bool isPersistent() const { return folder_.has_value(); }
    // The folder of a persistent store.
    const std::optional<std::filesystem::path>& folder() const { return folder_; }

private:
    explicit WebsiteDataStore(std::optional<std::filesystem::path> folder)
        : folder_(std::move(folder))
    {
    }

    std::optional<std::filesystem::path> folder_;
};

struct WebPreferences {
    // Lets a script open windows without a user's tap (window.open from a timer).
    bool javaScriptCanOpenWindowsAutomatically = false;
};

struct WebpagePreferences {
    bool allowsContentJavaScript = true;
};

// How a web view is made. Copied into the web view when it is made: changing
// it afterwards changes nothing, except the shared user content controller.
struct WebViewConfiguration {
    WebPreferences preferences;
    WebpagePreferences defaultWebpagePreferences;
    std::shared_ptr<UserContentController> userContentController = std::make_shared<UserContentController>();
    std::shared_ptr<WebsiteDataStore> websiteDataStore = WebsiteDataStore::defaultDataStore();

    // Set by the engine in the configuration it hands to a UI delegate's
    // createWebView: the page that opens the window, whose new window the web
    // view made with this configuration becomes.
    WebPage* openingPage = nullptr;
};

} // namespace platform
