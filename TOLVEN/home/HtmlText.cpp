#include "TOLVEN/home/HtmlText.h"

#include "platform/foundation/Utf8.h"
#include "platform/net/HttpHeaderList.h"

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
    for (const auto& entry : kinds) {
        if (std::strcmp(name, entry.name) == 0)
            return entry.kind;
    }
    return Kind::other;
}

bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// `text` cut to at most `limit` bytes without splitting a UTF-8 sequence.
std::string_view utf8Prefix(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Elements whose content a browser reads as text up to their end tag, so
// nothing in it is markup.
bool isRawTextElement(std::string_view name)
{
    for (const char* raw : { "script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title" }) {
        if (platform::equalsIgnoringCase(name, raw))
            return true;
    }
    return false;
}

// Markup tokenised as a browser tokenises it, rewritten for libxml2's older
// HTML parser where the two disagree: comments, and all that a browser reads
// as a comment (`<![if ...]>`, `<![CDATA[...]]>`, `<?...>`, `</ ...>`), are
// left out; a "<" that opens no tag becomes "&lt;"; end tags lose their
// attributes; a start tag keeps at most kMaxHtmlAttributes attributes (the
// parser compares each one with all those before it, so a tag of a hundred
// thousand takes it tens of seconds); a tag cut off by the end is dropped.
// The input holds no NUL. One pass, linear in the input.
class MarkupCleaner {
public:
    explicit MarkupCleaner(std::string_view in)
        : in_(in)
    {
        out_.reserve(in.size());
    }

    std::string run()
    {
        while (at_ < in_.size()) {
            std::size_t next = in_.find('<', at_);
            if (next == std::string_view::npos)
                next = in_.size();
            out_.append(in_.substr(at_, next - at_));
            at_ = next;
            if (at_ < in_.size())
                markup();
        }
        return std::move(out_);
    }

private:
    bool startsHere(std::size_t at, std::string_view text) const { return in_.substr(at, text.size()) == text; }

    // From `from` to just past the next ">", or to the end.
    void skipPastClose(std::size_t from)
    {
        std::size_t close = in_.find('>', from);
        at_ = close == std::string_view::npos ? in_.size() : close + 1;
    }

    void markup()
    {
        const std::size_t open = at_;
        const char next = open + 1 < in_.size() ? in_[open + 1] : '\0';
        if (next == '!') {
            if (startsHere(open, "<!--"))
                return comment(open + 4);
            if (platform::equalsIgnoringCase(in_.substr(open + 2, 7), "doctype")) {
                skipPastClose(open + 2);
                out_.append(in_.substr(open, at_ - open));
                return;
            }
            return skipPastClose(open + 2);
        }
        if (next == '?')
            return skipPastClose(open + 2);
        if (next == '/') {
            if (open + 2 >= in_.size()) {
                out_ += "&lt;/";
                at_ = in_.size();
            } else if (isAsciiAlpha(in_[open + 2])) {
                endTag(open + 2);
            } else {
                skipPastClose(open + 2);
            }
            return;
        }
        if (isAsciiAlpha(next))
            return startTag(open + 1);
        out_ += "&lt;";
        at_ = open + 1;
    }

    // After "<!--": up to "-->" or "--!>"; "<!-->" and "<!--->" are empty comments.
    void comment(std::size_t from)
    {
        if (startsHere(from, ">"))
            return void(at_ = from + 1);
        if (startsHere(from, "->"))
            return void(at_ = from + 2);
        for (std::size_t dash = in_.find("--", from); dash != std::string_view::npos; dash = in_.find("--", dash + 1)) {
            if (startsHere(dash + 2, ">"))
                return void(at_ = dash + 3);
            if (startsHere(dash + 2, "!>"))
                return void(at_ = dash + 4);
        }
        at_ = in_.size();
    }

    std::size_t tagNameEnd(std::size_t from) const
    {
        std::size_t end = from;
        while (end < in_.size() && !isHtmlSpace(in_[end]) && in_[end] != '/' && in_[end] != '>')
            ++end;
        return end;
    }

    // The attributes from `from` to the ">" that closes the tag. Returns
    // where the tag closes (npos when the input ends first) and sets `keptEnd`
    // to the end of the last attribute kept.
    std::size_t attributes(std::size_t from, std::size_t& keptEnd) const
    {
        std::size_t count = 0;
        std::size_t at = from;
        keptEnd = from;
        while (true) {
            while (at < in_.size() && (isHtmlSpace(in_[at]) || in_[at] == '/'))
                ++at;
            if (at >= in_.size())
                return std::string_view::npos;
            if (in_[at] == '>')
                return at;
            // The name; its first character may be "=".
            ++at;
            while (at < in_.size() && !isHtmlSpace(in_[at]) && in_[at] != '/' && in_[at] != '>' && in_[at] != '=')
                ++at;
            std::size_t valueAt = at;
            while (valueAt < in_.size() && isHtmlSpace(in_[valueAt]))
                ++valueAt;
            if (valueAt < in_.size() && in_[valueAt] == '=') {
                at = valueAt + 1;
                while (at < in_.size() && isHtmlSpace(in_[at]))
                    ++at;
                if (at < in_.size() && (in_[at] == '"' || in_[at] == '\'')) {
                    std::size_t close = in_.find(in_[at], at + 1);
                    if (close == std::string_view::npos)
                        return std::string_view::npos;
                    at = close + 1;
                } else {
                    while (at < in_.size() && !isHtmlSpace(in_[at]) && in_[at] != '>')
                        ++at;
                }
            }
            if (++count <= kMaxHtmlAttributes)
                keptEnd = at;
        }
    }

    void startTag(std::size_t nameAt)
    {
        const std::size_t nameEnd = tagNameEnd(nameAt);
        std::size_t keptEnd = 0;
        const std::size_t close = attributes(nameEnd, keptEnd);
        if (close == std::string_view::npos)
            return void(at_ = in_.size());
        const bool selfClosing = in_[close - 1] == '/' && close - 1 >= keptEnd;
        out_ += '<';
        out_.append(in_.substr(nameAt, keptEnd - nameAt));
        out_ += selfClosing ? "/>" : ">";
        at_ = close + 1;
        std::string_view name = in_.substr(nameAt, nameEnd - nameAt);
        if (isRawTextElement(name))
            rawText(name);
    }

    void endTag(std::size_t nameAt)
    {
        const std::size_t nameEnd = tagNameEnd(nameAt);
        std::size_t keptEnd = 0;
        const std::size_t close = attributes(nameEnd, keptEnd);
        if (close == std::string_view::npos)
            return void(at_ = in_.size());
        out_ += "</";
        out_.append(in_.substr(nameAt, nameEnd - nameAt));
        out_ += '>';
        at_ = close + 1;
    }

    // Copies the element's text as it stands, up to its end tag.
    void rawText(std::string_view name)
    {
        std::size_t from = at_;
        for (std::size_t end = in_.find("</", from); end != std::string_view::npos; end = in_.find("</", end + 2)) {
            std::size_t after = end + 2 + name.size();
            if (platform::equalsIgnoringCase(in_.substr(end + 2, name.size()), name) && after < in_.size()
                && (isHtmlSpace(in_[after]) || in_[after] == '/' || in_[after] == '>')) {
                out_.append(in_.substr(from, end - from));
                at_ = end;
                return;
            }
        }
        out_.append(in_.substr(from));
        at_ = in_.size();
    }

    std::string_view in_;
    std::size_t at_ = 0;
    std::string out_;
};

// Turns the parser's events into the text, with white space collapsed as a
// browser collapses it.
class TextBuilder {
public:
    htmlParserCtxtPtr parser = nullptr;
    // Set once the builder stopped the parser itself (a limit was reached).
    bool stopped = false;

    void start(const char* name)
    {
        if (++elements_ > kMaxHtmlElements)
            return stop();
        Kind kind = kindOf(name);
        open_.push_back(kind);
        switch (kind) {
        case Kind::skipped: ++skipping_; break;
        case Kind::preformatted: ++preformatted_; [[fallthrough]];
        case Kind::block: blockBreak(); break;
        case Kind::lineBreak:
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
        if (open_.empty())
            return;
        Kind kind = open_.back();
        open_.pop_back();
        switch (kind) {
        case Kind::skipped: --skipping_; break;
        case Kind::preformatted: --preformatted_; [[fallthrough]];
        case Kind::block:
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
            if (word > at && !text_.empty() && !endsWithBreakOrSpace())
                pendingSpace_ = true;
            std::size_t wordEnd = word;
            while (wordEnd < chars.size() && !isHtmlSpace(chars[wordEnd]))
                ++wordEnd;
            if (wordEnd > word) {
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
        if (!lists_.empty() && ordered_.back())
            append(std::to_string(++lists_.back()) + ". ");
        else
            append("\u2022 ");
    }

    void append(std::string_view chars)
    {
        if (stopped)
            return;
        if (text_.size() + chars.size() > kMaxHtmlTextBytes) {
            text_ += utf8Prefix(chars, kMaxHtmlTextBytes - text_.size());
            return stop();
        }
        text_ += chars;
    }

    void stop()
    {
        stopped = true;
        xmlStopParser(parser);
    }

    std::string text_;
    bool pendingSpace_ = false;
    std::size_t elements_ = 0;
    std::vector<Kind> open_;
    // Items counted so far in each open list, and whether it is numbered.
    std::vector<int> lists_;
    std::vector<bool> ordered_;
    int skipping_ = 0;
    int preformatted_ = 0;
};

TextBuilder& builderOf(void* context)
{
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
    std::string_view prefix = utf8Prefix(html, kMaxHtmlInputBytes);
    if (prefix.empty() || !platform::isValidUtf8(prefix))
        return {};
    // A browser skips NUL characters in text; libxml2 would end the input there.
    std::string text(prefix);
    std::erase(text, '\0');
    const std::string markup = MarkupCleaner(text).run();
    if (markup.empty())
        return {};
    std::string_view input = markup;
    static const bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    (void)initialised;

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
    parser->sax->ignorableWhitespace = &onCharacters;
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
