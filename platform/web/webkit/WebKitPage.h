#pragma once

#include "platform/web/WebEngine.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace platform {

class WebKitEngine;
class WebKitPageHost;

// One WebKitWebView, translating its signals into the web view's events: in
// the installed page host, or else in a window of its own. Made by
// WebKitEngine.
class WebKitPage final : public WebPage {
public:
    // `opener` is the page whose new window this one becomes, if any.
    WebKitPage(
        WebKitEngine& engine, WebPageClient& client, const WebViewConfiguration& configuration, WebKitPage* opener);
    ~WebKitPage() override;
    WebKitPage(const WebKitPage&) = delete;
    WebKitPage& operator=(const WebKitPage&) = delete;

    WebKitWebView* view() const { return view_; }
    // The page showing `view`, if it is one of ours.
    static WebKitPage* fromNativeView(WebKitWebView* view);

    void load(const WebRequest& request) override;
    void loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL) override;
    void reload() override;
    void evaluateJavaScript(const std::string& script, JavaScriptCompletion completion) override;
    std::optional<std::string> url() const override;
    bool isLoading() const override;
    void setSize(double width, double height) override;

    // A download that started for this page after its policy asked for one.
    void downloadStarted(const std::shared_ptr<Download>& download);

    struct Signals;

private:
    friend struct Signals;

    // Forms posted, address and body, oldest first.
    using FormPosts = std::deque<std::pair<std::string, std::string>>;
    // Keeps a post in `posts`, which holds only the latest few.
    static void keepFormPost(FormPosts& posts, std::string address, std::string body);
    // Gives a POST the body of the form posted to its address, taking it and
    // any older post out of `posts`.
    static void attachFormBody(WebRequest& request, FormPosts& posts);

    WebKitEngine& engine_;
    WebPageClient& client_;
    WebViewConfiguration configuration_;
    // Null while a page host holds the view.
    GtkWidget* window_ = nullptr;
    WebKitPageHost* host_ = nullptr;
    WebKitWebView* view_ = nullptr;
    // Set while a load that failed has yet to end: its finish is no success.
    bool currentLoadFailed_ = false;
    // The HTML string shown, which a reload after a lost web process must
    // load again: WebKitGTK keeps no page to reload for it.
    std::optional<std::pair<std::string, std::optional<std::string>>> shownHTML_;
    bool webProcessLost_ = false;
    // A loaded POST on its way: the blank page it is posted from, and the
    // script that posts it once that page is there.
    struct Posting {
        std::string pageAddress;
        std::string script;
        bool started = false;
    };
    std::optional<Posting> posting_;
    // The forms the page posted lately, whose navigations have yet to be
    // decided. A new window's page starts with the post it was opened for.
    FormPosts formPosts_;
    // The posts of new windows the client allowed, until WebKitGTK asks for
    // each window: its request then carries no body.
    FormPosts newWindowPosts_;
    // The navigation whose policy asked for a download, until it starts.
    std::optional<NavigationAction> downloadingAction_;
    std::optional<NavigationResponse> downloadingResponse_;
    // Cleared when the page goes, for answers that arrive later.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace platform
