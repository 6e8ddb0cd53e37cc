#pragma once

#include "platform/web/WebView.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class FakeWebEngine;

// A page without a renderer: it records what its web view asks of it, and a
// test plays the page's side with the simulate... verbs, each of which calls
// the web view as the engine would. Decisions come back in the verbs' results;
// script results arrive later, on the main queue.
class FakeWebPage final : public WebPage {
public:
    FakeWebPage(FakeWebEngine& engine, WebPageClient& client, const WebViewConfiguration& configuration);
    ~FakeWebPage() override;

    // What the web view asked for.
    const WebViewConfiguration& configuration() const { return configuration_; }
    const std::vector<WebRequest>& loadedRequests() const { return loadedRequests_; }
    const std::vector<std::pair<std::string, std::optional<std::string>>>& loadedHTML() const { return loadedHTML_; }
    int reloadCount() const { return reloadCount_; }
    const std::vector<std::string>& evaluatedScripts() const { return evaluatedScripts_; }
    const std::vector<NavigationActionPolicy>& actionDecisions() const { return actionDecisions_; }
    std::pair<double, double> size() const { return size_; }

    // The answer to evaluating `script`; without one a script evaluates to undefined.
    void setScriptResult(
        const std::string& script, std::optional<nlohmann::json> value, std::optional<WebError> error = std::nullopt);

    // The engine's side. Each returns the decision when the delegate gave it
    // before returning; every decision, also a later one, is kept in order.
    std::optional<NavigationActionPolicy> simulateNavigationAction(const NavigationAction& action);
    std::optional<NavigationResponsePolicy> simulateNavigationResponse(const NavigationResponse& response);
    // A main-frame navigation to `url` as far as the delegate lets it go: the
    // action, an HTTP 200 response, and the finish, which moves url().
    void simulateLoad(const std::string& url);
    void simulateFinish();
    void simulateProvisionalFailure(const WebError& error);
    void simulateFailure(const WebError& error);
    void simulateContentProcessTermination();
    // A script opening a window: the new window's page, or nullptr when the UI delegate refused.
    FakeWebPage* simulateWindowOpen(const NavigationAction& action, const WindowFeatures& features = {});
    void simulateWindowClose();
    // The alert's completion sets the flag.
    std::shared_ptr<bool> simulateAlert(const std::string& message);
    // A download that a navigation response became; the destination asked at once.
    std::shared_ptr<Download> simulateDownload(const NavigationResponse& response);
    // A download that a navigation action became (a link with a download
    // attribute); the destination asked at once, for the address's file name.
    std::shared_ptr<Download> simulateDownload(const NavigationAction& action);
    // Where the last download's delegate chose to write, once it answered.
    const std::optional<std::optional<std::filesystem::path>>& downloadDestination() const
    {
        return downloadDestination_;
    }

    // WebPage
    void load(const WebRequest& request) override;
    void loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL) override;
    void reload() override;
    void evaluateJavaScript(const std::string& script, JavaScriptCompletion completion) override;
    std::optional<std::string> url() const override { return url_; }
    bool isLoading() const override { return loading_; }
    void setSize(double width, double height) override { size_ = { width, height }; }

private:
    // Asks `download`'s delegate for a destination at once, and keeps its answer.
    void decideDestination(Download& download, const WebResponse& response, const std::string& suggestedFilename);

    FakeWebEngine& engine_;
    WebPageClient& client_;
    WebViewConfiguration configuration_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<WebRequest> loadedRequests_;
    std::vector<std::pair<std::string, std::optional<std::string>>> loadedHTML_;
    std::vector<std::string> evaluatedScripts_;
    std::vector<NavigationActionPolicy> actionDecisions_;
    std::map<std::string, std::pair<std::optional<nlohmann::json>, std::optional<WebError>>> scriptResults_;
    std::optional<std::optional<std::filesystem::path>> downloadDestination_;
    std::optional<std::string> url_;
    bool loading_ = false;
    int reloadCount_ = 0;
    std::pair<double, double> size_ { 0, 0 };
};

// Installs itself as the process's web engine for its lifetime, which must
// outlast the web views made meanwhile.
class FakeWebEngine final : public WebEngine {
public:
    FakeWebEngine();
    ~FakeWebEngine() override;
    FakeWebEngine(const FakeWebEngine&) = delete;
    FakeWebEngine& operator=(const FakeWebEngine&) = delete;

    std::unique_ptr<WebPage> makePage(WebPageClient& client, const WebViewConfiguration& configuration) override;

    // The pages alive now, oldest first.
    const std::vector<FakeWebPage*>& pages() const { return pages_; }
    static FakeWebPage& pageOf(WebView& view) { return static_cast<FakeWebPage&>(view.page()); }

private:
    friend class FakeWebPage;
    std::vector<FakeWebPage*> pages_;
};

} // namespace platform
