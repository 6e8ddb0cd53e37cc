/*
 * Runs one WebKitWebView on behalf of a WebPageClient. The constructor builds the view's settings
 * and user scripts, adds a form-watching script in its own world, joins the opener's view or the
 * store's session, connects the signals and places the view in the installed host or in a window
 * of its own. Signals turns WebKit events into client calls; policy decisions are referenced so
 * the client may answer later, and `alive_` tells late answers whether the page still exists.
 * Because WebKitGTK cannot load a POST, load() goes through a blank page (`posting_`) that submits
 * a form. Bodies seen by the script are queued in `formPosts_` and `newWindowPosts_`, then
 * attached to the matching POST navigation.
 */
#include "platform/web/webkit/WebKitPage.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/net/ParameterEncoding.h"
#include "platform/web/webkit/WebKitEngine.h"
#include "platform/web/webkit/WebKitPageHost.h"

#include <nlohmann/json.hpp>
#include <webkit/webkit.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

namespace {

// GObject data key on the native view that points back to its page; it is cleared in the
// destructor.
constexpr const char* pageKey = "tolven-page";
// Window size used at creation and whenever setSize gets a dimension below 1.
constexpr double defaultWidth = 390;
constexpr double defaultHeight = 844;

// WebKitGTK's requests carry no body, so a form posted into a new window
// would lose its fields on the way to the web view that loads it. This
// script, in a world of its own that the page can neither see nor change,
// tells the page which fields each POST form sends, as the body it sends
// them in, once the page's own "formdata" listeners have run and before the
// navigation is asked for.
// FIXME: multipart and text forms, and forms in a character set other than
// UTF-8, are reported as POSTs without a body: their bytes cannot be rebuilt
// here, nor posted again from a blank page.
constexpr const char* formWorld = "tolven-forms";
// Must match the name the script posts to (webkit.messageHandlers.tolvenFormPost) and the handler
// registered in the constructor.
constexpr const char* formPostHandler = "tolvenFormPost";
// A capture-phase submit listener remembers each form's submitter. A capture-phase formdata
// listener then adds a one-shot listener on the form itself. The submitter's formmethod,
// formenctype and formaction attributes override the form's own. Only urlencoded UTF-8 POSTs are
// reported: newlines become CRLF, and a file field is sent as its name. `read` calls the prototype
// getters, so a control named, say, "method" cannot shadow the form's property.
constexpr const char* formPostScript = R"JS((function () {
  var submitters = new WeakMap();
  function read(object, type, name) {
    var descriptor = Object.getOwnPropertyDescriptor(type.prototype, name);
    return descriptor.get.call(object);
  }
  function setting(form, submitter, formName, submitterName) {
    var type = submitter instanceof HTMLButtonElement ? HTMLButtonElement : submitter instanceof HTMLInputElement ? HTMLInputElement : null;
    if (type && submitter.hasAttribute(submitterName.toLowerCase()))
      return read(submitter, type, submitterName);
    return read(form, HTMLFormElement, formName);
  }
  addEventListener('submit', function (event) {
    if (event.submitter) submitters.set(event.target, event.submitter);
  }, true);
  addEventListener('formdata', function (event) {
    var form = event.target;
    if (!(form instanceof HTMLFormElement)) return;
    var submitter = submitters.get(form);
    submitters.delete(form);
    form.addEventListener('formdata', function (event) {
      try {
        if (setting(form, submitter, 'method', 'formMethod') !== 'post') return;
        if (setting(form, submitter, 'enctype', 'formEnctype') !== 'application/x-www-form-urlencoded') return;
        var charset = (read(form, HTMLFormElement, 'acceptCharset').trim().split(/[\s,]+/)[0] || document.characterSet).toUpperCase();
        if (charset !== 'UTF-8' && charset !== 'UTF8') return;
        var fields = new URLSearchParams();
        var lines = function (text) { return text.replace(/\r\n|\r|\n/g, '\r\n'); };
        event.formData.forEach(function (value, name) { fields.append(lines(name), lines(typeof value === 'string' ? value : value.name)); });
        webkit.messageHandlers.tolvenFormPost.postMessage({ url: setting(form, submitter, 'action', 'formAction'), body: fields.toString() });
      } catch (e) {}
    }, { once: true });
  }, true);
})();)JS";
// The forms posted lately whose navigations have not been asked for yet.
constexpr std::size_t formPostsKept = 8;

// `address` without its fragment, which a form's navigation may drop.
std::string_view withoutFragment(std::string_view address)
{
    return address.substr(0, address.find('#'));
}

std::optional<std::string> text(const char* value)
{
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Without a GError, a generic domain, code 0 and a generic message are used.
WebError webError(const GError* error, std::optional<std::string> failingURL)
{
    return { error ? g_quark_to_string(error->domain) : "WebKitErrorDomain", error ? error->code : 0,
        error ? error->message : "The page failed to load.", std::move(failingURL) };
}

// A null request gives an empty WebRequest. The method is replaced only when WebKit reports one.
WebRequest requestOf(WebKitURIRequest* request)
{
    WebRequest result;
    if (!request)
        return result;
    result.url = text(webkit_uri_request_get_uri(request));
    if (auto method = webkit_uri_request_get_http_method(request))
        result.httpMethod = method;
    return result;
}

WebResponse responseOf(WebKitURIResponse* response)
{
    WebResponse result;
    if (!response)
        return result;
    result.url = text(webkit_uri_response_get_uri(response));
    // The status code is read only for http and https responses; others keep the WebResponse
    // default.
    if (result.url
        && (g_str_has_prefix(result.url->c_str(), "http:") || g_str_has_prefix(result.url->c_str(), "https:")))
        result.httpStatusCode = static_cast<int>(webkit_uri_response_get_status_code(response));
    result.mimeType = webkit_uri_response_get_mime_type(response) ? webkit_uri_response_get_mime_type(response) : "";
    result.suggestedFilename = text(webkit_uri_response_get_suggested_filename(response));
    return result;
}

NavigationType navigationTypeOf(WebKitNavigationAction* action)
{
    switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return NavigationType::linkActivated;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return NavigationType::formSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return NavigationType::backForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return NavigationType::reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return NavigationType::formResubmitted;
    default: return NavigationType::other;
    }
}

// WebKitGTK tells whether a navigation is for the main frame only at its
// response; a new-window action has no target frame yet.
NavigationAction actionOf(WebKitNavigationAction* action, bool newWindow)
{
    // A new-window action keeps a nullopt target frame. Any other action gets a frame whose
    // main-frame status is left unknown.
    NavigationAction result { requestOf(webkit_navigation_action_get_request(action)), std::nullopt,
        navigationTypeOf(action) };
    if (!newWindow)
        result.targetFrame = FrameInfo { std::nullopt };
    return result;
}

// Undefined and null-pointer values give nullopt, and strings are taken directly. Any other value
// goes through JSON, parsed with exceptions off so that bad text yields a discarded value instead
// of throwing.
std::optional<nlohmann::json> valueOf(JSCValue* value)
{
    if (!value || jsc_value_is_undefined(value))
        return std::nullopt;
    if (jsc_value_is_string(value)) {
        g_autofree char* string = jsc_value_to_string(value);
        return nlohmann::json(std::string(string ? string : ""));
    }
    g_autofree char* json = jsc_value_to_json(value, 0);
    if (!json)
        return std::nullopt;
    return nlohmann::json::parse(json, nullptr, false);
}

// The script that posts `fields` to `address` from the blank page it runs in.
std::string postingScript(const std::string& address, const std::vector<URLQueryItem>& fields)
{
    auto pairs = nlohmann::json::array();
    for (const auto& field : fields)
        pairs.push_back({ field.name, field.value.value_or("") });
    auto text = [](const nlohmann::json& value) {
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    return "(function (address, fields) {\n"
           "  var form = document.createElement('form');\n"
           "  form.method = 'post';\n"
           "  form.acceptCharset = 'UTF-8';\n"
           "  form.action = address;\n"
           "  fields.forEach(function (field) {\n"
           "    var input = document.createElement('input');\n"
           "    input.type = 'hidden';\n"
           "    input.name = field[0];\n"
           "    input.value = field[1];\n"
           "    form.appendChild(input);\n"
           "  });\n"
           "  document.documentElement.appendChild(form);\n"
           "  form.submit();\n"
           "})("
        + text(address) + ", " + text(pairs) + ");";
}

} // namespace

// The signal handlers. Each may run the client into dropping the web view and
// with it this page, so none touches the page after calling the client.
struct WebKitPage::Signals {
    static WebKitPage* pageOf(gpointer data) { return static_cast<WebKitPage*>(data); }

    // Every decision is referenced and TRUE is returned, so WebKit waits for `answer`, which may
    // run well after this handler. `answer` drops the reference.
    static gboolean decidePolicy(
        WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
    {
        auto* page = pageOf(data);
        g_object_ref(decision);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            // Once the blank posting page has started, its own response is accepted without asking
            // the client.
            if (page->posting_ && page->posting_->started) {
                answer(decision, true, false);
                return TRUE;
            }
            NavigationResponse response { responseOf(webkit_response_policy_decision_get_response(responseDecision)),
                webkit_response_policy_decision_is_main_frame_main_resource(responseDecision) != FALSE,
                webkit_response_policy_decision_is_mime_type_supported(responseDecision) != FALSE };
            page->client_.decidePolicyForNavigationResponse(
                response, [decision, response, page, alive = page->alive_](NavigationResponsePolicy policy) {
                    if (policy == NavigationResponsePolicy::download && *alive)
                        page->downloadingResponse_ = response;
                    answer(decision, policy == NavigationResponsePolicy::allow,
                        policy == NavigationResponsePolicy::download);
                });
            return TRUE;
        }
        auto* navigation
            = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
        auto action = actionOf(navigation, newWindow);
        // The blank page that posts a loaded request is ours, not a navigation the client asked about.
        if (page->posting_ && !page->posting_->started && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION
            && action.request.url == page->posting_->pageAddress) {
            page->posting_->started = true;
            answer(decision, true, false);
            return TRUE;
        }
        // Gives the client the body of the matching form the script reported, so a POST navigation
        // is seen with its fields.
        attachFormBody(action.request, page->formPosts_);
        page->client_.decidePolicyForNavigationAction(
            action, [decision, action, newWindow, page, alive = page->alive_](NavigationActionPolicy policy) {
                if (policy == NavigationActionPolicy::download && *alive)
                    page->downloadingAction_ = action;
                // An allowed new-window POST keeps its body for `create`, which runs next and
                // looks in newWindowPosts_.
                if (policy == NavigationActionPolicy::allow && newWindow && action.request.httpBody && *alive)
                    keepFormPost(page->newWindowPosts_, *action.request.url, *action.request.httpBody);
                answer(decision, policy == NavigationActionPolicy::allow, policy == NavigationActionPolicy::download);
            });
        return TRUE;
    }

    // Download takes precedence over use, and anything else is ignored.
    static void answer(WebKitPolicyDecision* decision, bool use, bool download)
    {
        if (download)
            webkit_policy_decision_download(decision);
        else if (use)
            webkit_policy_decision_use(decision);
        else
            webkit_policy_decision_ignore(decision);
        g_object_unref(decision);
    }

    static void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
    {
        auto* page = pageOf(data);
        // Each new load clears the failure and lost-process flags that the previous load may have
        // left set.
        if (event == WEBKIT_LOAD_STARTED) {
            page->currentLoadFailed_ = false;
            page->webProcessLost_ = false;
            return;
        }
        if (event != WEBKIT_LOAD_FINISHED)
            return;
        // The blank page is there: it posts the request, whose own load the client sees.
        if (page->posting_ && page->posting_->started) {
            // Clearing posting_ first means the form post's own finish is reported to the client
            // as a normal navigation.
            auto script = std::exchange(page->posting_, std::nullopt)->script;
            webkit_web_view_evaluate_javascript(
                page->view_, script.c_str(), -1, formWorld, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        // A failed load ends with a finish too; it was reported as a failure.
        if (!std::exchange(page->currentLoadFailed_, false))
            page->client_.didFinishNavigation();
    }

    // Loads that fail while starting or redirecting are provisional failures; later ones are
    // navigation failures. Clearing posting_ keeps a failed blank page from swallowing the next
    // load.
    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent event, char* failingURI, GError* error, gpointer data)
    {
        auto* page = pageOf(data);
        page->currentLoadFailed_ = true;
        page->posting_.reset();
        auto failure = webError(error, text(failingURI));
        if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED)
            page->client_.didFailProvisionalNavigation(failure);
        else
            page->client_.didFailNavigation(failure);
        // No error page: the delegate has been told.
        return TRUE;
    }

    // Reported as a provisional failure, with the TLS error flags in the message.
    // currentLoadFailed_ keeps the finish that follows from being reported as a success.
    static gboolean loadFailedWithTlsErrors(
        WebKitWebView*, char* failingURI, GTlsCertificate*, GTlsCertificateFlags errors, gpointer data)
    {
        auto* page = pageOf(data);
        page->currentLoadFailed_ = true;
        page->client_.didFailProvisionalNavigation({ "NSURLErrorDomain", -1202,
            "The certificate for this server is invalid (TLS errors " + std::to_string(static_cast<int>(errors)) + ").",
            text(failingURI) });
        return TRUE;
    }

    // The copied configuration names this page as opener, so makePage builds a view related to
    // this one. Returning null tells WebKit no window opens, which happens when the client gives
    // no page of this engine.
    static GtkWidget* create(WebKitWebView*, WebKitNavigationAction* navigation, gpointer data)
    {
        auto* page = pageOf(data);
        auto configuration = page->configuration_;
        configuration.openingPage = page;
        WindowFeatures features;
        auto action = actionOf(navigation, true);
        attachFormBody(action.request, page->newWindowPosts_);
        auto* created = dynamic_cast<WebKitPage*>(page->client_.createWebView(configuration, action, features));
        if (!created)
            return nullptr;
        // The new page decides its first navigation, the post, without having seen the form.
        if (action.request.httpBody)
            keepFormPost(created->formPosts_, *action.request.url, *action.request.httpBody);
        return GTK_WIDGET(created->view_);
    }

    // The page's script asked to close its window.
    static void close(WebKitWebView*, gpointer data) { pageOf(data)->client_.webViewDidClose(); }

    // The user closing the window asks as the page's script would; the web
    // view's owner decides, so the window stays until the page goes.
    static gboolean closeRequest(GtkWindow*, gpointer data)
    {
        pageOf(data)->client_.webViewDidClose();
        return TRUE;
    }

    // Alerts go to the client, a beforeunload confirmation is accepted, and a plain confirm is
    // declined.
    static gboolean scriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data)
    {
        auto* page = pageOf(data);
        switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT: {
            // Answered inside the signal, the dialog is done when the handler
            // returns; answered later, it is held until then.
            struct Answer {
                WebKitScriptDialog* dialog;
                bool inHandler = true;
                bool answered = false;
            };
            // If the client answers inside the call, `inHandler` makes the completion do nothing,
            // and the dialog ends when this handler returns. If it answers later, the dialog gets
            // a reference here, and the completion closes and releases it. `answered` makes any
            // second call do nothing.
            auto answer = std::make_shared<Answer>(Answer { dialog });
            std::string message
                = webkit_script_dialog_get_message(dialog) ? webkit_script_dialog_get_message(dialog) : "";
            page->client_.runJavaScriptAlertPanel(message, FrameInfo { std::nullopt }, [answer] {
                if (std::exchange(answer->answered, true) || answer->inHandler)
                    return;
                webkit_script_dialog_close(answer->dialog);
                webkit_script_dialog_unref(answer->dialog);
            });
            answer->inHandler = false;
            if (!answer->answered)
                webkit_script_dialog_ref(dialog);
            return TRUE;
        }
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
            return TRUE;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM: webkit_script_dialog_confirm_set_confirmed(dialog, FALSE); return TRUE;
        default:
            // A prompt left unanswered gives the script null.
            return TRUE;
        }
    }

    // Expects an object with string "url" and "body" fields. Anything else is ignored.
    static void formPosted(WebKitUserContentManager*, JSCValue* value, gpointer data)
    {
        auto* page = pageOf(data);
        auto post = valueOf(value);
        auto text = [&post](const char* key) -> std::optional<std::string> {
            if (!post || !post->is_object())
                return std::nullopt;
            auto found = post->find(key);
            if (found == post->end() || !found->is_string())
                return std::nullopt;
            return found->get<std::string>();
        };
        auto address = text("url");
        auto body = text("body");
        if (!address || !body)
            return;
        keepFormPost(page->formPosts_, std::move(*address), std::move(*body));
    }

    // Queued posts belonged to the lost process and are dropped. webProcessLost_ lets reload()
    // restore HTML that was loaded from a string.
    static void webProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
    {
        auto* page = pageOf(data);
        page->posting_.reset();
        page->formPosts_.clear();
        page->newWindowPosts_.clear();
        page->currentLoadFailed_ = false;
        page->webProcessLost_ = true;
        page->client_.webContentProcessDidTerminate();
    }
};

WebKitPage::WebKitPage(
    WebKitEngine& engine, WebPageClient& client, const WebViewConfiguration& configuration, WebKitPage* opener)
    : engine_(engine)
    , client_(client)
    , configuration_(configuration)
{
    // The stored copy no longer points at the opener; `opener` carries that link into view
    // creation.
    configuration_.openingPage = nullptr;
    auto* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, configuration.defaultWebpagePreferences.allowsContentJavaScript);
    webkit_settings_set_javascript_can_open_windows_automatically(
        settings, configuration.preferences.javaScriptCanOpenWindowsAutomatically);
    auto* scripts = webkit_user_content_manager_new();
    for (const auto& script : configuration.userContentController->userScripts()) {
        auto* userScript = webkit_user_script_new(script.source.c_str(),
            script.forMainFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            script.injectionTime == UserScriptInjectionTime::atDocumentStart
                ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
                : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
            nullptr, nullptr);
        webkit_user_content_manager_add_script(scripts, userScript);
        webkit_user_script_unref(userScript);
    }
    // Runs in every frame in formWorld, so page scripts cannot see or change it.
    auto* formScript = webkit_user_script_new_for_world(formPostScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, formWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(scripts, formScript);
    webkit_user_script_unref(formScript);
    // The handler is connected before registration, so no message can arrive unheard.
    g_signal_connect(scripts, (std::string("script-message-received::") + formPostHandler).c_str(),
        G_CALLBACK(Signals::formPosted), this);
    webkit_user_content_manager_register_script_message_handler(scripts, formPostHandler, formWorld);
    // A new window shares its opener's process and session, as WebKit requires.
    if (opener)
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener->view_, "settings", settings,
            "user-content-manager", scripts, nullptr));
    else
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session",
            engine_.networkSession(configuration.websiteDataStore), "settings", settings, "user-content-manager",
            scripts, nullptr));
    g_object_unref(settings);
    g_object_unref(scripts);
    // Takes ownership of the view's floating reference; the destructor's unref balances it.
    g_object_ref_sink(view_);
    g_object_set_data(G_OBJECT(view_), pageKey, this);

    g_signal_connect(view_, "decide-policy", G_CALLBACK(Signals::decidePolicy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(Signals::loadChanged), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(Signals::loadFailed), this);
    g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(Signals::loadFailedWithTlsErrors), this);
    g_signal_connect(view_, "create", G_CALLBACK(Signals::create), this);
    g_signal_connect(view_, "close", G_CALLBACK(Signals::close), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(Signals::scriptDialog), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(Signals::webProcessTerminated), this);

    // A host places the view itself, so no window is made.
    if ((host_ = WebKitPageHost::installed())) {
        host_->adoptPage(GTK_WIDGET(view_), client_.pageView());
        return;
    }
    // Pages paint and run their timers only in a window that shows.
    window_ = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<int>(defaultWidth), static_cast<int>(defaultHeight));
    gtk_window_set_child(GTK_WINDOW(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "close-request", G_CALLBACK(Signals::closeRequest), this);
    gtk_window_present(GTK_WINDOW(window_));
}

// Marks the page dead first, then disconnects every handler that carries `this`, so no signal or
// late answer can reach freed memory.
WebKitPage::~WebKitPage()
{
    *alive_ = false;
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
    g_object_set_data(G_OBJECT(view_), pageKey, nullptr);
    if (window_) {
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_window_destroy(GTK_WINDOW(window_));
    } else if (host_ && host_ == WebKitPageHost::installed()) {
        host_->releasePage(GTK_WIDGET(view_));
    }
    g_object_unref(view_);
}

void WebKitPage::load(const WebRequest& request)
{
    shownHTML_.reset();
    posting_.reset();
    // WebKitGTK loads only GETs: a POST goes out as a form from a blank page
    // with the current page's address, so its origin and referrer are the
    // page's that asked.
    if (request.url && g_ascii_strcasecmp(request.httpMethod.c_str(), "POST") == 0) {
        auto current = url().value_or("");
        auto pageAddress = g_str_has_prefix(current.c_str(), "http:") || g_str_has_prefix(current.c_str(), "https:")
            ? current
            : "about:blank";
        posting_ = Posting { pageAddress, postingScript(*request.url, formFields(request.httpBody.value_or(""))) };
        webkit_web_view_load_html(
            view_, "<!DOCTYPE html>", pageAddress == "about:blank" ? nullptr : pageAddress.c_str());
        return;
    }
    // A request without a URL loads "".
    auto* uriRequest = webkit_uri_request_new(request.url.value_or("").c_str());
    webkit_web_view_load_request(view_, uriRequest);
    g_object_unref(uriRequest);
}

void WebKitPage::loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL)
{
    // Remembered so that reload() can rebuild a page that came from a string.
    shownHTML_ = { html, baseURL };
    posting_.reset();
    // By its length: a NUL in the text must not end the page there.
    auto* bytes = g_bytes_new(html.data(), html.size());
    webkit_web_view_load_bytes(view_, bytes, "text/html", "UTF-8", baseURL ? baseURL->c_str() : nullptr);
    g_bytes_unref(bytes);
}

void WebKitPage::reload()
{
    // The view's address for string HTML is its base URL, or about:blank without one. When no HTML
    // is shown, htmlAddress is empty.
    auto htmlAddress = shownHTML_ ? shownHTML_->second.value_or("about:blank") : std::string();
    // After the web process is lost, a page loaded from a string is loaded again from memory,
    // while the view still shows it.
    if (webProcessLost_ && shownHTML_ && url() == htmlAddress) {
        loadHTMLString(shownHTML_->first, shownHTML_->second);
        return;
    }
    webkit_web_view_reload(view_);
}

void WebKitPage::evaluateJavaScript(const std::string& script, JavaScriptCompletion completion)
{
    // Without a completion, the result is not collected.
    if (!completion) {
        webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // The heap copy owns the completion until the callback takes it back, exactly once.
    auto* pending = new JavaScriptCompletion(std::move(completion));
    webkit_web_view_evaluate_javascript(
        view_, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<JavaScriptCompletion> completion(static_cast<JavaScriptCompletion*>(data));
            GError* error = nullptr;
            auto* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            std::optional<nlohmann::json> json;
            std::optional<WebError> failure;
            if (value) {
                json = valueOf(value);
                g_object_unref(value);
            } else {
                failure = webError(error, std::nullopt);
                g_clear_error(&error);
            }
            // Results reach the caller as a main-queue step, like every other completion.
            DispatchQueue::main().async([completion = std::shared_ptr<JavaScriptCompletion>(std::move(completion)),
                                            json, failure] { (*completion)(json, failure); });
        },
        pending);
}

std::optional<std::string> WebKitPage::url() const
{
    return text(webkit_web_view_get_uri(view_));
}

bool WebKitPage::isLoading() const
{
    return webkit_web_view_is_loading(view_);
}

void WebKitPage::setSize(double width, double height)
{
    // A host sizes the view from its frame on screen.
    if (!window_)
        return;
    // A dimension below 1 falls back to the default; for example, 0×0 becomes 390×844.
    gtk_window_set_default_size(GTK_WINDOW(window_),
        width >= 1 ? static_cast<int>(width) : static_cast<int>(defaultWidth),
        height >= 1 ? static_cast<int>(height) : static_cast<int>(defaultHeight));
}

void WebKitPage::downloadStarted(const std::shared_ptr<Download>& download)
{
    // A download started from a response decision is reported as a response download. Otherwise
    // the remembered action is used, or one built from the download's own request when there is
    // none. Both stores are cleared.
    if (auto response = std::exchange(downloadingResponse_, std::nullopt))
        client_.navigationResponseDidBecomeDownload(*response, *download);
    else
        client_.navigationActionDidBecomeDownload(
            std::exchange(downloadingAction_, std::nullopt)
                .value_or(NavigationAction { download->originalRequest(), FrameInfo {} }),
            *download);
}

// Appends the newest post. Once there are more than eight, the oldest is dropped.
void WebKitPage::keepFormPost(FormPosts& posts, std::string address, std::string body)
{
    posts.emplace_back(std::move(address), std::move(body));
    if (posts.size() > formPostsKept)
        posts.pop_front();
}

// Matches only POSTs with a URL, ignoring fragments. The first match gives its body, and it is
// erased along with every older post. For example, with [A, B, C] and a request matching B, the
// body is B's and [C] is left.
void WebKitPage::attachFormBody(WebRequest& request, FormPosts& posts)
{
    if (!request.url || g_ascii_strcasecmp(request.httpMethod.c_str(), "POST") != 0)
        return;
    auto address = withoutFragment(*request.url);
    auto posted = std::find_if(
        posts.begin(), posts.end(), [&](const auto& post) { return withoutFragment(post.first) == address; });
    if (posted == posts.end())
        return;
    request.httpBody = posted->second;
    posts.erase(posts.begin(), posted + 1);
}

WebKitPage* WebKitPage::fromNativeView(WebKitWebView* view)
{
    // nullptr for a null view or for a view with no page attached under pageKey.
    return view ? static_cast<WebKitPage*>(g_object_get_data(G_OBJECT(view), pageKey)) : nullptr;
}

} // namespace platform
