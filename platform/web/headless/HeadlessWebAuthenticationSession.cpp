#include "platform/web/headless/HeadlessWebAuthenticationSession.h"

#include "platform/foundation/Mutex.h"
#include "platform/foundation/URLComponents.h"
#include "platform/net/HttpHeaderList.h"
#include "platform/net/ParameterEncoding.h"
#include "platform/net/Transport.h"
#include "platform/net/TransportSecurity.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <memory>
#include <utility>

namespace platform {

namespace {

constexpr int maximumPageLoads = 20;
// A sign-in page is far smaller; anything larger is not read for a form.
constexpr std::size_t maximumPageBytes = 4 * 1024 * 1024;
constexpr auto pageTimeout = std::chrono::seconds(30);

std::optional<std::string> schemeOf(std::string_view url)
{
    auto components = URLComponents::parse(url);
    if (!components)
        return std::nullopt;
    return components->scheme();
}

HttpRequest pageRequest(std::string address)
{
    HttpRequest request;
    request.url = std::move(address);
    return request;
}

struct SignInForm {
    std::string action;
    std::string method;
    Parameters fields;
    std::string passwordField;
    std::string usernameField;
};

struct XmlFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

// An attribute's value with its entities decoded by the parser; "" when absent.
std::string attribute(xmlNode* element, const char* name)
{
    std::unique_ptr<xmlChar, XmlFree> value(xmlGetProp(element, reinterpret_cast<const xmlChar*>(name)));
    return value ? reinterpret_cast<const char*>(value.get()) : "";
}

bool hasAttribute(xmlNode* element, const char* name)
{
    return xmlHasProp(element, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

bool isElement(xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

std::string lowercased(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The node after `node` in document order, staying inside `root`; with
// `descend` false the children of `node` are passed over. A loop rather than
// recursion, so that deep markup cannot exhaust the stack.
xmlNode* nextNode(xmlNode* node, xmlNode* root, bool descend = true)
{
    if (descend && node->children)
        return node->children;
    for (; node && node != root; node = node->parent) {
        if (node->next)
            return node->next;
    }
    return nullptr;
}

// What a form submits from its inputs, as a browser would: named controls
// that are not buttons, checkboxes and radio buttons only when checked.
SignInForm readForm(xmlNode* form)
{
    SignInForm found { attribute(form, "action"), lowercased(attribute(form, "method")), {}, {}, {} };
    if (found.method.empty())
        found.method = "get";
    for (xmlNode* node = nextNode(form, form); node; node = nextNode(node, form)) {
        if (!isElement(node, "input"))
            continue;
        auto name = attribute(node, "name");
        if (name.empty() || hasAttribute(node, "disabled"))
            continue;
        auto type = hasAttribute(node, "type") ? lowercased(attribute(node, "type")) : "text";
        if (type == "submit" || type == "button" || type == "image" || type == "reset" || type == "file")
            continue;
        if ((type == "checkbox" || type == "radio") && !hasAttribute(node, "checked"))
            continue;
        if (type == "password" && found.passwordField.empty())
            found.passwordField = name;
        else if ((type == "text" || type == "email") && found.usernameField.empty())
            found.usernameField = name;
        auto value = attribute(node, "value");
        if (value.empty() && (type == "checkbox" || type == "radio"))
            value = "on";
        found.fields.emplace(name, std::move(value));
    }
    return found;
}

// The first form of the page that asks for a password, read by libxml2's
// HTML parser as a browser reads it: recovering from broken markup, nothing
// fetched from the network.
std::optional<SignInForm> findSignInForm(const std::string& html, const std::string& address)
{
    if (html.empty() || html.size() > maximumPageBytes)
        return std::nullopt;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        htmlReadMemory(html.data(), static_cast<int>(html.size()), address.c_str(), "UTF-8",
            HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING),
        &xmlFreeDoc);
    xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    for (xmlNode* node = root; node;) {
        if (!isElement(node, "form")) {
            node = nextNode(node, root);
            continue;
        }
        auto form = readForm(node);
        if (!form.passwordField.empty())
            return form;
        node = nextNode(node, root, false);
    }
    return std::nullopt;
}

} // namespace

struct HeadlessWebAuthenticationSession::Navigation {
    std::string startUrl;
    std::string callbackScheme;
    User user;
    std::shared_ptr<Transport> transport = sharedTransport();
    std::shared_ptr<HttpCookieStorage> cookies = transport->makeCookieStorage();

    Mutex mutex;
    HeadlessWebAuthenticationSession* owner GUARDED_BY(mutex) = nullptr;

    // Touched by one page load at a time: each is sent from the answer to the one before.
    int loads = 0;
    bool submittedCredentials = false;

    void finish(std::optional<std::string> callbackUrl, std::optional<Error> error)
    {
        MutexLock lock(mutex);
        if (owner)
            owner->complete(std::move(callbackUrl), std::move(error));
        owner = nullptr;
    }

    void fail(std::string why) { finish(std::nullopt, Error { Error::Code::canceledLogin, std::move(why) }); }

    bool isActive()
    {
        MutexLock lock(mutex);
        return owner != nullptr;
    }

    // One page load, without following redirects: a browser that must notice
    // the redirect to the application's scheme cannot let its HTTP stack
    // follow it. The answer is read on the transport's thread.
    static void load(const std::shared_ptr<Navigation>& self, HttpRequest request)
    {
        if (!self->isActive())
            return;
        if (self->loads++ == maximumPageLoads) {
            self->fail("The sign-in pages redirected too often.");
            return;
        }
        request.followsRedirects = false;
        request.cookieStorage = self->cookies;
        request.timeout = pageTimeout;
        auto address = request.url;
        self->transport->send(std::move(request), std::nullopt,
            [self, address](Transport::Result result) { self->pageLoaded(self, address, std::move(result)); });
    }

    // Plays the user on one page: follows a redirect, completes on the
    // callback scheme, or fills and submits the sign-in form.
    void pageLoaded(const std::shared_ptr<Navigation>& self, const std::string& address, Transport::Result result)
    {
        if (!isActive())
            return;
        if (result.error || !result.response) {
            fail("The sign-in page could not be loaded: "
                + (result.error ? result.error->message : std::string("no answer")));
            return;
        }
        const auto& response = *result.response;
        if (response.statusCode >= 300 && response.statusCode < 400) {
            auto location = response.headers.value("Location");
            if (!location) {
                fail("The sign-in page redirected nowhere.");
                return;
            }
            auto target = URLComponents::resolve(*location, address);
            if (!target) {
                fail("The sign-in page redirected to an address that cannot be read.");
                return;
            }
            auto scheme = schemeOf(*target);
            if (scheme && equalsIgnoringCase(*scheme, callbackScheme)) {
                finish(*target, std::nullopt);
                return;
            }
            load(self, pageRequest(*target));
            return;
        }

        auto form = response.statusCode == 200 ? findSignInForm(result.body, address) : std::nullopt;
        if (!form) {
            fail("The sign-in page did not return to the application (HTTP " + std::to_string(response.statusCode)
                + ").");
            return;
        }
        if (std::exchange(submittedCredentials, true)) {
            fail("The sign-in page refused the user's credentials.");
            return;
        }
        form->fields[form->passwordField] = user.password;
        if (!form->usernameField.empty())
            form->fields[form->usernameField] = user.username;
        auto action = URLComponents::resolve(form->action, address);
        auto target = action ? URLComponents::parse(*action) : std::nullopt;
        if (!target) {
            fail("The sign-in form's address cannot be read.");
            return;
        }
        HttpRequest submission;
        if (form->method == "post") {
            submission.url = target->string();
            submission.method = HttpMethod::post();
            submission.headers.update("Content-Type", "application/x-www-form-urlencoded");
            submission.body = formEncode(form->fields);
            submission.bodyIsCredential = true;
        } else {
            // As a browser does, the form's fields take the place of the action's query.
            target->setPercentEncodedQueryItems(percentEscapedQueryItems(form->fields));
            submission.url = target->string();
        }
        load(self, std::move(submission));
    }
};

HeadlessWebAuthenticationSession::HeadlessWebAuthenticationSession(
    std::string url, std::optional<std::string> callbackUrlScheme, Completion completion, User user)
    : WebAuthenticationSession(std::move(url), std::move(callbackUrlScheme), std::move(completion))
    , navigation_(std::make_shared<Navigation>())
{
    navigation_->startUrl = this->url();
    navigation_->user = std::move(user);
    navigation_->callbackScheme = this->callbackUrlScheme().value_or("");
}

HeadlessWebAuthenticationSession::~HeadlessWebAuthenticationSession()
{
    MutexLock lock(navigation_->mutex);
    navigation_->owner = nullptr;
}

WebAuthenticationSession::Factory HeadlessWebAuthenticationSession::factory(User user)
{
    return [user](std::string url, std::optional<std::string> callbackUrlScheme, Completion completion) {
        return std::make_unique<HeadlessWebAuthenticationSession>(
            std::move(url), std::move(callbackUrlScheme), std::move(completion), user);
    };
}

bool HeadlessWebAuthenticationSession::start()
{
    {
        MutexLock lock(navigation_->mutex);
        if (started_ || isCompleted())
            return false;
        started_ = true;
        navigation_->owner = this;
    }
    // The transport loads nothing but https: any other address would only fail later, as a cancelled sign-in.
    if (!isHttpsAddress(url())) {
        navigation_->finish(std::nullopt,
            Error { Error::Code::presentationContextInvalid, "The sign-in address is not an https address." });
        return false;
    }
    Navigation::load(navigation_, pageRequest(navigation_->startUrl));
    return true;
}

void HeadlessWebAuthenticationSession::cancel()
{
    MutexLock lock(navigation_->mutex);
    navigation_->owner = nullptr;
    complete(std::nullopt, Error { Error::Code::canceledLogin, "The sign-in was cancelled." });
}

} // namespace platform
