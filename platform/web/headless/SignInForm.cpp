#include "platform/web/headless/SignInForm.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cstddef>
#include <memory>
#include <utility>

namespace platform {

namespace {

// A sign-in page is far smaller: a larger answer is not parsed for a form.
// This bounds the parser's work, not the download: the transport has read
// the whole answer by then.
constexpr std::size_t maximumPageBytes = 4 * 1024 * 1024;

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

} // namespace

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

} // namespace platform
