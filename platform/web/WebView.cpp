/*
 * Puts a web view on top of the installed engine's page, or on `UnavailableWebPage` when there is
 * no engine or it makes no page. Public calls go straight to `page_`; engine events come back
 * through the private `WebPageClient` methods. Each event holds a strong reference to the view
 * while it runs and goes to a weakly held delegate, with a default answer when there is none. A
 * pop-up is accepted only from a view whose `openedBy_` matches the configuration the engine
 * offered.
 */
#include "platform/web/WebView.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainQueueCheck.h"
#include "platform/foundation/Mutex.h"
#include "platform/web/internal/AnswerOnce.h"

#include <nlohmann/json.hpp>

namespace platform {

namespace {

// What a web view is without an engine: it loads nothing and says why.
class UnavailableWebPage final : public WebPage {
public:
    explicit UnavailableWebPage(WebPageClient& client)
        : client_(client)
        , alive_(std::make_shared<bool>(true))
    {
    }
    // Pending `failLater` tasks test this flag, so none reaches `client_` once the page is gone.
    ~UnavailableWebPage() override { *alive_ = false; }

    // An absent request address gives an error with no failing address.
    void load(const WebRequest& request) override { failLater(request.url); }
    void loadHTMLString(const std::string&, const std::optional<std::string>& baseURL) override
    {
        failLater(baseURL.value_or("about:blank"));
    }
    // Does nothing: no load ever started, so there is nothing to fail again.
    void reload() override { }
    void evaluateJavaScript(const std::string&, JavaScriptCompletion completion) override
    {
        // Without a completion nothing is posted; otherwise it gets no value and the unavailable
        // error.
        if (completion)
            DispatchQueue::main().async([completion] { completion(std::nullopt, unavailable(std::nullopt)); });
    }
    std::optional<std::string> url() const override { return std::nullopt; }
    bool isLoading() const override { return false; }
    void setSize(double, double) override { }

private:
    static WebError unavailable(std::optional<std::string> url)
    {
        return { "WebKitErrorDomain", 1, "No web engine is installed.", std::move(url) };
    }

    void failLater(std::optional<std::string> url)
    {
        // The task keeps its own reference to the flag, so it can still be read after the page is
        // destroyed; `this` is used only when the flag is still true.
        DispatchQueue::main().async([this, alive = alive_, url = std::move(url)] {
            if (*alive)
                client_.didFailProvisionalNavigation(unavailable(url));
        });
    }

    WebPageClient& client_;
    std::shared_ptr<bool> alive_;
};

Mutex engineMutex;
std::shared_ptr<WebEngine> installedEngine GUARDED_BY(engineMutex);

} // namespace

std::shared_ptr<WebEngine> WebEngine::installed()
{
    MutexLock lock(engineMutex);
    return installedEngine;
}

void WebEngine::install(std::shared_ptr<WebEngine> engine)
{
    MutexLock lock(engineMutex);
    installedEngine = std::move(engine);
}

// Members are initialized in declaration order, and `configuration_` comes before `openedBy_`, so
// `openedBy_` reads the opening page from the moved-in copy before the body clears it.
WebView::WebView(const ui::Rect& frame, WebViewConfiguration configuration)
    : ui::View(frame)
    , configuration_(std::move(configuration))
    , openedBy_(configuration_.openingPage)
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    // The private base can only be named from inside the class, so the engine gets the client
    // through this reference.
    WebPageClient& client = *this;
    auto engine = WebEngine::installed();
    // A null page from the engine falls back as well.
    page_ = engine ? engine->makePage(client, configuration_) : nullptr;
    if (!page_)
        page_ = std::make_unique<UnavailableWebPage>(client);
    // Only the window that the opening page handed over is made from it.
    configuration_.openingPage = nullptr;
    // Sets the first size from `frame`; `layoutSubviews()` keeps it in step afterwards.
    page_->setSize(frame.size.width, frame.size.height);
}

WebView::~WebView()
{
    // The page goes first, so the engine calls nothing on a half-destroyed view.
    page_.reset();
}

void WebView::load(const WebRequest& request)
{
    page_->load(request);
}

void WebView::loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL)
{
    page_->loadHTMLString(html, baseURL);
}

void WebView::reload()
{
    page_->reload();
}

void WebView::evaluateJavaScript(const std::string& script, JavaScriptCompletion completion)
{
    page_->evaluateJavaScript(script, std::move(completion));
}

std::optional<std::string> WebView::url() const
{
    return page_->url();
}

bool WebView::isLoading() const
{
    return page_->isLoading();
}

void WebView::layoutSubviews()
{
    page_->setSize(bounds().size.width, bounds().size.height);
}

// Each event keeps the view alive until it has been handled: a delegate may
// drop the last reference to the view it is told about (a pop-up that closes).

void WebView::decidePolicyForNavigationAction(
    const NavigationAction& action, std::function<void(NavigationActionPolicy)> decisionHandler)
{
    // `self` is empty when no shared_ptr owns the view; the event is still handled.
    auto self = weak_from_this().lock();
    auto delegate = navigationDelegate();
    if (!delegate) {
        // With no delegate the navigation goes ahead, as the delegate's default also allows.
        decisionHandler(NavigationActionPolicy::allow);
        return;
    }
    // The handler is wrapped by `answerOnce` with `cancel` as its fallback value.
    delegate->decidePolicyForNavigationAction(
        *this, action, answerOnce(std::move(decisionHandler), NavigationActionPolicy::cancel));
}

void WebView::decidePolicyForNavigationResponse(
    const NavigationResponse& response, std::function<void(NavigationResponsePolicy)> decisionHandler)
{
    auto self = weak_from_this().lock();
    auto delegate = navigationDelegate();
    if (!delegate) {
        decisionHandler(NavigationResponsePolicy::allow);
        return;
    }
    delegate->decidePolicyForNavigationResponse(
        *this, response, answerOnce(std::move(decisionHandler), NavigationResponsePolicy::cancel));
}

void WebView::didFinishNavigation()
{
    auto self = weak_from_this().lock();
    if (auto delegate = navigationDelegate())
        delegate->didFinishNavigation(*this);
}

void WebView::didFailProvisionalNavigation(const WebError& error)
{
    auto self = weak_from_this().lock();
    if (auto delegate = navigationDelegate())
        delegate->didFailProvisionalNavigation(*this, error);
}

void WebView::didFailNavigation(const WebError& error)
{
    auto self = weak_from_this().lock();
    if (auto delegate = navigationDelegate())
        delegate->didFailNavigation(*this, error);
}

void WebView::webContentProcessDidTerminate()
{
    auto self = weak_from_this().lock();
    if (auto delegate = navigationDelegate())
        delegate->webContentProcessDidTerminate(*this);
}

void WebView::navigationActionDidBecomeDownload(const NavigationAction& action, Download& download)
{
    auto self = weak_from_this().lock();
    if (auto delegate = navigationDelegate())
        delegate->navigationActionDidBecomeDownload(*this, action, download);
}

void WebView::navigationResponseDidBecomeDownload(const NavigationResponse& response, Download& download)
{
    auto self = weak_from_this().lock();
    if (auto delegate = navigationDelegate())
        delegate->navigationResponseDidBecomeDownload(*this, response, download);
}

WebPage* WebView::createWebView(
    const WebViewConfiguration& configuration, const NavigationAction& action, const WindowFeatures& features)
{
    auto self = weak_from_this().lock();
    auto delegate = uiDelegate();
    // Without a UI delegate every new window is refused.
    if (!delegate)
        return nullptr;
    // For example, a view made with a fresh configuration has `openedBy_` null while
    // `configuration.openingPage` names this page, so it is refused.
    auto created = delegate->createWebView(*this, configuration, action, features);
    // A web view made with any other configuration cannot take the new window.
    if (!created || created->openedBy_ != configuration.openingPage)
        return nullptr;
    // The delegate keeps the returned view, and so this page, alive while it shows.
    return created->page_.get();
}

void WebView::webViewDidClose()
{
    auto self = weak_from_this().lock();
    if (auto delegate = uiDelegate())
        delegate->webViewDidClose(*this);
}

void WebView::runJavaScriptAlertPanel(
    const std::string& message, const FrameInfo& frame, std::function<void()> completion)
{
    auto self = weak_from_this().lock();
    auto delegate = uiDelegate();
    if (!delegate) {
        // Runs at once so the page's script does not wait forever.
        completion();
        return;
    }
    // The void completion is adapted to `answerOnce<bool>`; the bool is ignored and the fallback
    // is also true, so whichever value arrives, the completion runs the same way.
    delegate->runJavaScriptAlertPanel(
        *this, message, frame, [once = answerOnce<bool>([completion](bool) { completion(); }, true)] { once(true); });
}

} // namespace platform
