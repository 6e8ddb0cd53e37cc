/*
 * Turns an HTML body into plain text for an attributed string. The body is cut to
 * kMaxHtmlInputBytes, checked as UTF-8, cleared of NUL characters and rewritten by
 * markupForHtmlParser. The result goes to libxml2's HTML parser in SAX mode, whose callbacks reach
 * a TextBuilder through the context's _private pointer. The builder keeps a stack of open elements
 * so that it can skip hidden content, break lines around blocks, number list items and separate
 * table cells with tabs. When the builder reaches its element or text limit it stops the parser
 * and keeps the text so far, but a halt the parser makes on its own throws the whole body away.
 */
#include "TOLVEN/home/HtmlText.h"

#include "TOLVEN/home/HtmlMarkup.h"

#include "platform/foundation/Utf8.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <string>
#include <memory>
#include <vector>

namespace tolven {

namespace {

enum class Kind { other, skipped, block, lineBreak, listItem, unorderedList, orderedList, cell, preformatted };

Kind kindOf(const char* name)
{
    // Lower case: the HTML parser folds element names.
    static const struct {
        const char* name;
        Kind kind;
    } kinds[] = {
        { "script", Kind::skipped },
        { "style", Kind::skipped },
        { "head", Kind::skipped },
        { "title", Kind::skipped },
        { "template", Kind::skipped },
        // A browser shows an inline frame's page, and the fallbacks for
        // embeds and frames only where it has neither, so none of their text.
        { "iframe", Kind::skipped },
        { "noembed", Kind::skipped },
        { "noframes", Kind::skipped },
        { "br", Kind::lineBreak },
        { "li", Kind::listItem },
        { "ul", Kind::unorderedList },
        { "ol", Kind::orderedList },
        { "td", Kind::cell },
        { "th", Kind::cell },
        { "pre", Kind::preformatted },
        { "p", Kind::block },
        { "div", Kind::block },
        { "h1", Kind::block },
        { "h2", Kind::block },
        { "h3", Kind::block },
        { "h4", Kind::block },
        { "h5", Kind::block },
        { "h6", Kind::block },
        { "dl", Kind::block },
        { "dt", Kind::block },
        { "dd", Kind::block },
        { "blockquote", Kind::block },
        { "table", Kind::block },
        { "tr", Kind::block },
        { "caption", Kind::block },
        { "section", Kind::block },
        { "article", Kind::block },
        { "header", Kind::block },
        { "footer", Kind::block },
        { "nav", Kind::block },
        { "aside", Kind::block },
        { "main", Kind::block },
        { "address", Kind::block },
        { "figure", Kind::block },
        { "figcaption", Kind::block },
        { "hr", Kind::block },
        { "form", Kind::block },
        { "fieldset", Kind::block },
        { "center", Kind::block },
        { "details", Kind::block },
        { "summary", Kind::block },
        { "body", Kind::block },
        { "html", Kind::block },
    };
    // The table is scanned in order on every start tag; an unknown name, custom elements included,
    // is Kind::other and adds no break.
    for (const auto& entry : kinds) {
        if (std::strcmp(name, entry.name) == 0)
            return entry.kind;
    }
    return Kind::other;
}

// `text` cut to at most `limit` bytes without splitting a UTF-8 sequence.
std::string_view utf8Prefix(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    // Steps back while the byte at the cut is a continuation byte: a three-byte character starting
    // at limit-1 gives a cut at limit-1, dropping that character whole.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Turns the parser's events into the text, with white space collapsed as a
// browser collapses it.
class TextBuilder {
public:
    // stop() needs this, so it has to be set before parsing starts.
    htmlParserCtxtPtr parser = nullptr;
    // Set once the builder stopped the parser itself (a limit was reached).
    bool stopped = false;

    void start(const char* name)
    {
        // Going past the limit stops the whole parse, and this element is never pushed.
        if (++elements_ > kMaxHtmlElements)
            return stop();
        Kind kind = kindOf(name);
        // Every counted start is pushed, known or not, so end() can pop the matching kind without
        // looking at the name.
        open_.push_back(kind);
        switch (kind) {
        case Kind::skipped: ++skipping_; break;
        // pre counts as preformatted and also breaks like a block.
        case Kind::preformatted: ++preformatted_; [[fallthrough]];
        case Kind::block: blockBreak(); break;
        case Kind::lineBreak:
            // A br always appends a line feed, unlike blockBreak, so two br in a row leave an
            // empty line.
            if (!skipping_) {
                pendingSpace_ = false;
                append("\n");
            }
            break;
        case Kind::unorderedList:
        case Kind::orderedList:
            blockBreak();
            lists_.push_back(0);
            ordered_.push_back(kind == Kind::orderedList);
            break;
        case Kind::listItem: listItem(); break;
        case Kind::cell:
            // A tab goes between cells on a line, never before the first cell.
            if (!skipping_ && !text_.empty() && text_.back() != '\n') {
                pendingSpace_ = false;
                append("\t");
            }
            break;
        case Kind::other: break;
        }
    }

    void end()
    {
        // An end with nothing open is ignored.
        if (open_.empty())
            return;
        Kind kind = open_.back();
        open_.pop_back();
        switch (kind) {
        case Kind::skipped: --skipping_; break;
        case Kind::preformatted: --preformatted_; [[fallthrough]];
        case Kind::block:
        // Closing a list item only breaks the line; its number stays counted in lists_.
        case Kind::listItem: blockBreak(); break;
        case Kind::unorderedList:
        case Kind::orderedList:
            lists_.pop_back();
            ordered_.pop_back();
            blockBreak();
            break;
        default: break;
        }
    }

    void characters(std::string_view chars)
    {
        if (skipping_ || stopped)
            return;
        // Inside pre the text is kept exactly, white space included.
        if (preformatted_) {
            pendingSpace_ = false;
            append(chars);
            return;
        }
        std::size_t at = 0;
        while (at < chars.size() && !stopped) {
            std::size_t word = at;
            while (word < chars.size() && isHtmlSpace(chars[word]))
                ++word;
            // A run of white space becomes one pending space, which is dropped at the start of the
            // text and after a break, space or tab.
            if (word > at && !text_.empty() && !endsWithBreakOrSpace())
                pendingSpace_ = true;
            std::size_t wordEnd = word;
            while (wordEnd < chars.size() && !isHtmlSpace(chars[wordEnd]))
                ++wordEnd;
            if (wordEnd > word) {
                // The space is written only when a word follows, and it carries across calls, so
                // "a <b>b</b>" becomes "a b".
                if (pendingSpace_)
                    append(" ");
                pendingSpace_ = false;
                append(chars.substr(word, wordEnd - word));
            }
            at = wordEnd;
        }
    }

    // The text without the line breaks and spaces it ends with.
    std::string finish()
    {
        while (!text_.empty() && (text_.back() == '\n' || text_.back() == ' '))
            text_.pop_back();
        return std::move(text_);
    }

private:
    // Only ever called on non-empty text.
    bool endsWithBreakOrSpace() const { return text_.back() == '\n' || text_.back() == ' ' || text_.back() == '\t'; }

    void blockBreak()
    {
        pendingSpace_ = false;
        if (!skipping_ && !text_.empty() && text_.back() != '\n')
            append("\n");
    }

    void listItem()
    {
        blockBreak();
        if (skipping_)
            return;
        // An item in an ol is numbered 1., 2. and so on; an item in a ul, or in no list at all,
        // gets a bullet.
        if (!lists_.empty() && ordered_.back())
            append(std::to_string(++lists_.back()) + ". ");
        else
            append("\u2022 ");
    }

    void append(std::string_view chars)
    {
        if (stopped)
            return;
        // Past the limit the text takes as much of this piece as fits without splitting a
        // character, and then parsing stops.
        if (text_.size() + chars.size() > kMaxHtmlTextBytes) {
            text_ += utf8Prefix(chars, kMaxHtmlTextBytes - text_.size());
            return stop();
        }
        text_ += chars;
    }

    void stop()
    {
        stopped = true;
        // This halts htmlParseDocument from inside a callback; stopped records that the halt was
        // the builder's own.
        xmlStopParser(parser);
    }

    std::string text_;
    bool pendingSpace_ = false;
    std::size_t elements_ = 0;
    std::vector<Kind> open_;
    // Items counted so far in each open list, and whether it is numbered.
    std::vector<int> lists_;
    std::vector<bool> ordered_;
    // Counters rather than flags, so nested skipped or pre elements unwind correctly.
    int skipping_ = 0;
    int preformatted_ = 0;
};

TextBuilder& builderOf(void* context)
{
    // Both casts rely on the setup in htmlToAttributedString: userData is the parser context, and
    // _private is the builder.
    return *static_cast<TextBuilder*>(static_cast<htmlParserCtxtPtr>(context)->_private);
}

void onStartElement(void* context, const xmlChar* name, const xmlChar**)
{
    builderOf(context).start(reinterpret_cast<const char*>(name));
}

void onEndElement(void* context, const xmlChar*)
{
    builderOf(context).end();
}

void onCharacters(void* context, const xmlChar* chars, int length)
{
    builderOf(context).characters({ reinterpret_cast<const char*>(chars), static_cast<std::size_t>(length) });
}

void ignoreError(void*, const char*, ...)
{
}
void ignoreStructuredError(void*, xmlErrorPtr)
{
}

// Keeps libxml2's own messages off the console while a body is read, and
// puts back whatever this thread had before.
class QuietErrors {
public:
    QuietErrors()
        : generic_(xmlGenericError)
        , genericContext_(xmlGenericErrorContext)
        , structured_(xmlStructuredError)
        , structuredContext_(xmlStructuredErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, &ignoreError);
        xmlSetStructuredErrorFunc(nullptr, &ignoreStructuredError);
    }
    ~QuietErrors()
    {
        xmlSetGenericErrorFunc(genericContext_, generic_);
        xmlSetStructuredErrorFunc(structuredContext_, structured_);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    xmlGenericErrorFunc generic_;
    void* genericContext_;
    xmlStructuredErrorFunc structured_;
    void* structuredContext_;
};

} // namespace

platform::ui::AttributedString htmlToAttributedString(std::string_view html)
{
    // Cutting first bounds all later work; a longer body is read only up to the limit.
    std::string_view prefix = utf8Prefix(html, kMaxHtmlInputBytes);
    // Invalid UTF-8 rejects the whole body.
    if (prefix.empty() || !platform::isValidUtf8(prefix))
        return {};
    // A browser skips NUL characters in text; libxml2 would end the input there.
    std::string text(prefix);
    std::erase(text, '\0');
    const std::string markup = markupForHtmlParser(text);
    // A body made only of comments or other dropped markup yields no text.
    if (markup.empty())
        return {};
    std::string_view input = markup;
    // The static's initialiser runs once per process, even with concurrent first callers.
    static const bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    (void)initialised;

    // The previous handlers are restored when the function returns, on every path from here on.
    QuietErrors quiet;
    std::unique_ptr<htmlParserCtxt, decltype(&htmlFreeParserCtxt)> parser(
        htmlCreateMemoryParserCtxt(input.data(), static_cast<int>(input.size())), &htmlFreeParserCtxt);
    if (!parser)
        return {};
    // Events only: no document is built.
    *parser->sax = htmlSAXHandler {};
    parser->sax->initialized = 1;
    parser->sax->startElement = &onStartElement;
    parser->sax->endElement = &onEndElement;
    parser->sax->characters = &onCharacters;
    // White space that the parser calls ignorable still goes through characters(), which collapses
    // it like any other.
    parser->sax->ignorableWhitespace = &onCharacters;
    // CDATA content reaches the builder as ordinary text.
    parser->sax->cdataBlock = &onCharacters;
    TextBuilder builder;
    builder.parser = parser.get();
    parser->_private = &builder;
    parser->userData = parser.get();
    htmlCtxtUseOptions(parser.get(),
        HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_IGNORE_ENC);
    xmlSwitchEncoding(parser.get(), XML_CHAR_ENCODING_UTF8);
    htmlParseDocument(parser.get());
    // The parser halts on what it cannot take (a name or text past its
    // limits): that body is rejected as a whole. Deep nesting never gets
    // there: the element limit stops reading first, keeping the text so far.
    if (parser->disableSAX && !builder.stopped)
        return {};
    return platform::ui::AttributedString(builder.finish());
}

} // namespace tolven
