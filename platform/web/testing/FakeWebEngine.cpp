/*
 * Implements a scripted web engine for tests. FakeWebEngine installs itself as the process's
 * engine and makes FakeWebPages, each of which sits in the engine's pages_ list while alive. A
 * page records what its web view asks of it. Its simulate methods call the client as the engine
 * would, and the delegate's answers are caught in shared cells. The shared alive_ flag lets
 * answers that arrive after the page is destroyed skip its members.
 */
#include "platform/web/testing/FakeWebEngine.h"

#include "platform/foundation/DispatchQueue.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace platform {

FakeWebPage::FakeWebPage(FakeWebEngine& engine, WebPageClient& client, const WebViewConfiguration& configuration)
    : engine_(engine)
    , client_(client)
    , configuration_(configuration)
{
    engine_.pages_.push_back(this);
}

FakeWebPage::~FakeWebPage()
{
    *alive_ = false;
    std::erase(engine_.pages_, this);
}

void FakeWebPage::setScriptResult(
    const std::string& script, std::optional<nlohmann::json> value, std::optional<WebError> error)
{
    scriptResults_[script] = { std::move(value), std::move(error) };
}

std::optional<NavigationActionPolicy> FakeWebPage::simulateNavigationAction(const NavigationAction& action)
{
    // A shared cell, because the delegate may keep the handler and answer after this returns; in
    // that case the result here is nullopt.
    auto decision = std::make_shared<std::optional<NavigationActionPolicy>>();
    client_.decidePolicyForNavigationAction(action, [this, alive = alive_, decision](NavigationActionPolicy policy) {
        *decision = policy;
        // Recorded only while the page lives; the returned value comes from decision either way.
        if (*alive)
            actionDecisions_.push_back(policy);
    });
    return *decision;
}

std::optional<NavigationResponsePolicy> FakeWebPage::simulateNavigationResponse(const NavigationResponse& response)
{
    auto decision = std::make_shared<std::optional<NavigationResponsePolicy>>();
    client_.decidePolicyForNavigationResponse(
        response, [decision](NavigationResponsePolicy policy) { *decision = policy; });
    return *decision;
}

void FakeWebPage::simulateLoad(const std::string& url)
{
    // The delegate may destroy this page while deciding, so alive is checked after each decision
    // before any member is touched.
    auto alive = alive_;
    if (simulateNavigationAction({ { url }, FrameInfo { true } }) != NavigationActionPolicy::allow || !*alive)
        return;
    loading_ = true;
    // The response is made up: HTTP 200, text/html, no suggested filename.
    if (simulateNavigationResponse({ { url, 200, "text/html", std::nullopt } }) != NavigationResponsePolicy::allow
        || !*alive) {
        loading_ = false;
        return;
    }
    // url moves only once both decisions allow the load.
    url_ = url;
    simulateFinish();
}

void FakeWebPage::simulateFinish()
{
    loading_ = false;
    client_.didFinishNavigation();
}

void FakeWebPage::simulateProvisionalFailure(const WebError& error)
{
    loading_ = false;
    client_.didFailProvisionalNavigation(error);
}

void FakeWebPage::simulateFailure(const WebError& error)
{
    loading_ = false;
    client_.didFailNavigation(error);
}

void FakeWebPage::simulateContentProcessTermination()
{
    loading_ = false;
    client_.webContentProcessDidTerminate();
}

FakeWebPage* FakeWebPage::simulateWindowOpen(const NavigationAction& action, const WindowFeatures& features)
{
    // A copy, so setting openingPage leaves this page's own configuration unchanged; a delegate
    // that refuses returns null, which stays nullptr through the cast.
    auto configuration = configuration_;
    configuration.openingPage = this;
    auto* page = client_.createWebView(configuration, action, features);
    return static_cast<FakeWebPage*>(page);
}

void FakeWebPage::simulateWindowClose()
{
    client_.webViewDidClose();
}

std::shared_ptr<bool> FakeWebPage::simulateAlert(const std::string& message)
{
    auto dismissed = std::make_shared<bool>(false);
    client_.runJavaScriptAlertPanel(message, FrameInfo { true }, [dismissed] { *dismissed = true; });
    return dismissed;
}

std::shared_ptr<Download> FakeWebPage::simulateDownload(const NavigationResponse& response)
{
    auto download = std::make_shared<Download>(WebRequest { response.response.url }, [] {});
    client_.navigationResponseDidBecomeDownload(response, *download);
    decideDestination(*download, response.response, response.response.suggestedFilename.value_or("download"));
    return download;
}

std::shared_ptr<Download> FakeWebPage::simulateDownload(const NavigationAction& action)
{
    auto download = std::make_shared<Download>(action.request, [] {});
    client_.navigationActionDidBecomeDownload(action, *download);
    auto address = action.request.url.value_or("");
    address = address.substr(0, address.find_first_of("?#"));
    auto name = address.substr(address.find_last_of('/') + 1);
    decideDestination(*download, { action.request.url, 200, "application/octet-stream", std::nullopt },
        name.empty() ? "download" : name);
    return download;
}

void FakeWebPage::decideDestination(
    Download& download, const WebResponse& response, const std::string& suggestedFilename)
{
    download.decideDestination(
        response, suggestedFilename, [this, alive = alive_](std::optional<std::filesystem::path> destination) {
            // downloadDestination_ is set even when the delegate answers nullopt, so a test can
            // tell a declined download from one not yet answered.
            if (*alive)
                downloadDestination_ = std::move(destination);
        });
}

void FakeWebPage::load(const WebRequest& request)
{
    // Only recorded: url() stays as it was until simulateLoad or loadHTMLString moves it.
    loadedRequests_.push_back(request);
    loading_ = true;
}

void FakeWebPage::loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL)
{
    loadedHTML_.emplace_back(html, baseURL);
    // Unlike load, the address changes at once.
    url_ = baseURL.value_or("about:blank");
    loading_ = true;
}

void FakeWebPage::reload()
{
    ++reloadCount_;
    loading_ = true;
}

void FakeWebPage::evaluateJavaScript(const std::string& script, JavaScriptCompletion completion)
{
    evaluatedScripts_.push_back(script);
    if (!completion)
        return;
    auto scripted = scriptResults_.find(script);
    // A script with no result set answers with no value and no error.
    auto result = scripted == scriptResults_.end() ? std::pair<std::optional<nlohmann::json>, std::optional<WebError>>()
                                                   : scripted->second;
    // Delivered on a later main-queue turn, never inside this call.
    DispatchQueue::main().async(
        [completion = std::move(completion), result = std::move(result)] { completion(result.first, result.second); });
}

FakeWebEngine::FakeWebEngine()
{
    // Not owned by the installation: the test's object ends it.
    WebEngine::install(std::shared_ptr<WebEngine>(this, [](WebEngine*) {}));
}

FakeWebEngine::~FakeWebEngine()
{
    // Uninstalls, so no web view made later reaches a destroyed engine.
    WebEngine::install(nullptr);
}

std::unique_ptr<WebPage> FakeWebEngine::makePage(WebPageClient& client, const WebViewConfiguration& configuration)
{
    return std::make_unique<FakeWebPage>(*this, client, configuration);
}

} // namespace platform
