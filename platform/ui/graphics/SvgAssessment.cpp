/*
 * Parses SVG text with GLib's markup parser to decide, before librsvg sees it, whether the
 * document may be drawn and how much drawing it can cost. The start-element callback refuses any
 * element outside a fixed list and any reference leaving the document, and records in a shared
 * Reading each element's children, its href and url() references and its id. The text callback
 * counts characters only inside text elements. After parsing, expand walks the tree with
 * references followed, counting each element once for every way it gets drawn, and refuses
 * reference cycles.
 */
#include "platform/ui/graphics/SvgAssessment.h"

#include <glib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

namespace platform::ui {

namespace {

// Checked in startElement against the depth of still-open elements.
constexpr std::size_t maximumNesting = 64;

// What the toolkit draws of SVG: everything the application's images use and
// the static drawing around it.
const std::set<std::string_view>& drawnElements()
{
    static const std::set<std::string_view> names { "svg", "g", "defs", "title", "desc", "metadata", "path", "rect",
        "circle", "ellipse", "line", "polyline", "polygon", "text", "tspan", "textPath", "linearGradient",
        "radialGradient", "stop", "clipPath", "mask", "symbol", "use" };
    return names;
}

bool isTextElement(std::string_view name)
{
    return name == "text" || name == "tspan" || name == "textPath";
}

// One parsed element: its children as indices into Reading::elements, the ids it refers to,
// whether it lies inside a text element, and the characters of its own text.
struct Element {
    std::vector<std::size_t> children;
    std::vector<std::string> references;
    bool inText = false;
    std::size_t characters = 0;
};

// open is the stack of indices of elements not yet closed. ids maps each id to the first element
// that carried it, since emplace keeps an existing entry.
struct Reading {
    std::vector<Element> elements;
    std::vector<std::size_t> open;
    std::map<std::string, std::size_t> ids;
    std::string refusal;
};

// Setting the GError makes the markup parser stop; assessSvg reports the reason recorded here, not
// the GError's text.
void refuse(Reading& reading, std::string why, GError** error)
{
    reading.refusal = std::move(why);
    g_set_error_literal(error, G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT, "refused");
}

// "xlink:href" and "href" both give "href".
std::string_view localName(std::string_view name)
{
    auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The identifiers that `value` names with url(#id); false when a url() names
// anything but an element of this document.
bool collectUrlReferences(std::string_view value, std::vector<std::string>& references)
{
    for (auto at = value.find("url("); at != std::string_view::npos; at = value.find("url(", at)) {
        at += 4;
        while (at < value.size() && (value[at] == ' ' || value[at] == '\'' || value[at] == '"'))
            ++at;
        if (at >= value.size() || value[at] != '#')
            return false;
        auto end = value.find_first_of(")'\" ", at);
        references.emplace_back(
            value.substr(at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1));
    }
    return true;
}

void startElement(GMarkupParseContext*, const gchar* name, const gchar** attributeNames, const gchar** attributeValues,
    gpointer data, GError** error)
{
    auto& reading = *static_cast<Reading*>(data);
    // Names are matched as written, so a prefixed name such as "svg:rect" is not in the list and
    // is refused.
    if (!drawnElements().count(name))
        return refuse(reading, std::string("the element <") + name + "> is not drawn", error);
    if (reading.open.size() >= maximumNesting)
        return refuse(reading, "elements nest deeper than " + std::to_string(maximumNesting) + " levels", error);
    Element element;
    // Being inside text is inherited, so characters in any descendant of <text> are counted.
    element.inText = isTextElement(name) || (!reading.open.empty() && reading.elements[reading.open.back()].inText);
    std::string id;
    for (std::size_t i = 0; attributeNames[i]; ++i) {
        std::string_view attribute = attributeNames[i];
        std::string_view value = attributeValues[i];
        // Every href, in any namespace, must be "#id"; an empty one is refused as well.
        if (localName(attribute) == "href") {
            if (value.empty() || value[0] != '#')
                return refuse(reading, "a reference leads outside the document", error);
            element.references.emplace_back(value.substr(1));
        } else if (!collectUrlReferences(value, element.references)) {
            return refuse(reading, "a url() leads outside the document", error);
        }
        if (attribute == "id")
            id = value;
    }
    // Elements are numbered in document order; expand starts from index 0, the first element
    // parsed.
    std::size_t index = reading.elements.size();
    if (!reading.open.empty())
        reading.elements[reading.open.back()].children.push_back(index);
    reading.elements.push_back(std::move(element));
    reading.open.push_back(index);
    if (!id.empty())
        reading.ids.emplace(id, index);
}

void endElement(GMarkupParseContext*, const gchar*, gpointer data, GError**)
{
    // Each end pairs with a start that pushed onto open, since a refused start stops the parse.
    static_cast<Reading*>(data)->open.pop_back();
}

// Text outside the text elements is never laid out.
void characterData(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError**)
{
    auto& reading = *static_cast<Reading*>(data);
    if (reading.open.empty())
        return;
    auto& element = reading.elements[reading.open.back()];
    if (!element.inText)
        return;
    // Counts UTF-8 characters, not bytes, and adds up across calls for the same element,
    // saturating at countLimit.
    auto characters = static_cast<std::size_t>(g_utf8_strlen(text, static_cast<gssize>(length)));
    element.characters = std::min(SvgAssessment::countLimit, element.characters + characters);
}

// Comments and the XML declaration; not DOCTYPEs (entities), CDATA (style
// sheets and scripts live there) or other processing instructions (style sheets).
void passthrough(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError** error)
{
    // Only comments and an XML declaration without "stylesheet" pass; "<?xml-stylesheet" lacks the
    // space after "xml" and is refused too, as are <!DOCTYPE and <![CDATA[.
    std::string_view passed(text, length);
    if (passed.starts_with("<!--")
        || (passed.starts_with("<?xml ") && passed.find("stylesheet") == std::string_view::npos))
        return;
    refuse(*static_cast<Reading*>(data), "a DOCTYPE, CDATA section or processing instruction", error);
}

struct Counts {
    std::size_t elements = 0;
    std::size_t characters = 0;
};

// Each element's counts with its children's and its references' expanded,
// without recursion: a chain of references may be as long as the document.
std::string expand(const Reading& reading, Counts& total)
{
    // An iterative depth-first walk: an element is open while on the stack and done once its
    // counts are summed. A done element is reused, so a group drawn by several <use> elements
    // costs once per use without being walked again. Example: a root holding a <g> of 10 shapes
    // and two <use href="#g"> counts 1 + 11 + 12 + 12 = 36.
    enum class State { unseen, open, done };
    std::vector<State> states(reading.elements.size(), State::unseen);
    std::vector<Counts> counts(reading.elements.size());
    auto targetsOf = [&](std::size_t index) {
        std::vector<std::size_t> targets = reading.elements[index].children;
        for (const auto& reference : reading.elements[index].references) {
            // A reference to nothing draws nothing.
            if (auto found = reading.ids.find(reference); found != reading.ids.end())
                targets.push_back(found->second);
        }
        return targets;
    };
    std::vector<std::pair<std::size_t, std::vector<std::size_t>>> stack;
    stack.emplace_back(0, targetsOf(0));
    states[0] = State::open;
    while (!stack.empty()) {
        auto& [index, pending] = stack.back();
        if (pending.empty()) {
            // Every target is done by now, so its counts are final; the sums saturate at
            // countLimit.
            Counts count { 1, reading.elements[index].characters };
            for (auto target : targetsOf(index)) {
                count.elements = std::min(SvgAssessment::countLimit, count.elements + counts[target].elements);
                count.characters = std::min(SvgAssessment::countLimit, count.characters + counts[target].characters);
            }
            counts[index] = count;
            states[index] = State::done;
            stack.pop_back();
            continue;
        }
        auto next = pending.back();
        pending.pop_back();
        if (states[next] == State::open)
            return "references form a cycle";
        if (states[next] == State::unseen) {
            states[next] = State::open;
            stack.emplace_back(next, targetsOf(next));
        }
    }
    total = counts[0];
    return {};
}

} // namespace

SvgAssessment assessSvg(std::span<const std::uint8_t> data)
{
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    // The UTF-8 byte order mark is removed before the text is checked and parsed.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    SvgAssessment assessment;
    // GLib's parser reads UTF-8 only; other encodings are for librsvg alone.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        assessment.refusal = "not UTF-8 text";
        return assessment;
    }
    Reading reading;
    GMarkupParser parser {};
    parser.start_element = startElement;
    parser.end_element = endElement;
    parser.text = characterData;
    parser.passthrough = passthrough;
    std::unique_ptr<GMarkupParseContext, decltype(&g_markup_parse_context_free)> context(
        g_markup_parse_context_new(&parser, GMarkupParseFlags {}, &reading, nullptr), g_markup_parse_context_free);
    GError* error = nullptr;
    bool parsed = g_markup_parse_context_parse(context.get(), text.data(), static_cast<gssize>(text.size()), &error)
        && g_markup_parse_context_end_parse(context.get(), &error);
    if (error)
        g_error_free(error);
    // A document the parser rejects, or one without elements, is refused; a reason recorded by a
    // callback is kept over the generic one.
    if (!parsed || reading.elements.empty()) {
        assessment.refusal = reading.refusal.empty() ? "not well-formed XML" : reading.refusal;
        return assessment;
    }
    Counts total;
    // expand gives an empty string unless it finds a cycle.
    assessment.refusal = expand(reading, total);
    assessment.expandedElements = total.elements;
    assessment.expandedCharacters = total.characters;
    return assessment;
}

} // namespace platform::ui
