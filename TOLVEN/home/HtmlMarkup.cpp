/*
 * Rewrites HTML in one left-to-right scan. run copies the text up to each "<" and hands over to
 * markup, which treats what follows as a comment, a declaration, an end tag, a start tag or a
 * literal "<". Each branch moves the shared cursor at_ past what it consumed, and nothing is read
 * twice, so every branch must leave at_ beyond the "<" it started from. A start tag of a raw-text
 * element passes control to rawText, which copies the element's content up to its matching end tag
 * without tokenising it.
 */
#include "TOLVEN/home/HtmlMarkup.h"

#include "TOLVEN/home/HtmlText.h"

#include "platform/net/HttpHeaderList.h"

namespace tolven {

namespace {

bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Elements whose content a browser reads as text up to their end tag, so
// nothing in it is markup.
bool isRawTextElement(std::string_view name)
{
    // Names are compared without regard to case, as a browser folds them.
    for (const char* raw : { "script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title" }) {
        if (platform::equalsIgnoringCase(name, raw))
            return true;
    }
    return false;
}

// Of the elements above, the only ones libxml2's parser reads as raw text;
// in the others it would read markup.
bool parserReadsAsRawText(std::string_view name)
{
    return platform::equalsIgnoringCase(name, "script") || platform::equalsIgnoringCase(name, "style");
}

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
            // The text between tags is copied unchanged, entities included.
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
        // A lone "<" at the very end reads '\0' here and falls through to "&lt;".
        const char next = open + 1 < in_.size() ? in_[open + 1] : '\0';
        if (next == '!') {
            if (startsHere(open, "<!--"))
                return comment(open + 4);
            // A doctype is kept, copied as written from "<" through ">"; other "<!" forms such as
            // "<![CDATA[" are dropped up to the first ">".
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
            // "</" at the very end of the input becomes the text "&lt;/".
            if (open + 2 >= in_.size()) {
                out_ += "&lt;/";
                at_ = in_.size();
            } else if (isAsciiAlpha(in_[open + 2])) {
                endTag(open + 2);
            } else {
                // "</" followed by something other than a letter, as in "</ x>" or "</>", is
                // dropped through the next ">".
                skipPastClose(open + 2);
            }
            return;
        }
        if (isAsciiAlpha(next))
            return startTag(open + 1);
        out_ += "&lt;";
        // Only the "<" is consumed and what follows is scanned again as text, so "1 < 2" becomes
        // "1 &lt; 2".
        at_ = open + 1;
    }

    // After "<!--": up to "-->" or "--!>"; "<!-->" and "<!--->" are empty comments.
    void comment(std::size_t from)
    {
        if (startsHere(from, ">"))
            return void(at_ = from + 1);
        if (startsHere(from, "->"))
            return void(at_ = from + 2);
        // Every "--" is tried, stepping by one, so in "--->" the match is found at the last two
        // dashes.
        for (std::size_t dash = in_.find("--", from); dash != std::string_view::npos; dash = in_.find("--", dash + 1)) {
            if (startsHere(dash + 2, ">"))
                return void(at_ = dash + 3);
            if (startsHere(dash + 2, "!>"))
                return void(at_ = dash + 4);
        }
        // A comment with no end takes the rest of the input.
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
                    // A quoted value runs to the same quote character, so a ">" inside it does not
                    // close the tag; with no closing quote, the tag is cut off by the end of the
                    // input.
                    std::size_t close = in_.find(in_[at], at + 1);
                    if (close == std::string_view::npos)
                        return std::string_view::npos;
                    at = close + 1;
                } else {
                    // An unquoted value ends at white space or ">" but may contain "/".
                    while (at < in_.size() && !isHtmlSpace(in_[at]) && in_[at] != '>')
                        ++at;
                }
            }
            // Attributes past the limit are still scanned so the tag's close can be found, but
            // keptEnd stays at the last kept one and the rest are left out of the output.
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
        // A "/" just before ">" makes the tag self-closing only when it is not part of a kept
        // value: "<a href=x/>" keeps "x/" and closes with ">", while "<br/>" becomes "<br/>".
        const bool selfClosing = in_[close - 1] == '/' && close - 1 >= keptEnd;
        out_ += '<';
        // The kept span includes the white space between attributes as written, but not any white
        // space after the last kept one.
        out_.append(in_.substr(nameAt, keptEnd - nameAt));
        out_ += selfClosing ? "/>" : ">";
        at_ = close + 1;
        std::string_view name = in_.substr(nameAt, nameEnd - nameAt);
        // rawText looks for this name, ignoring case, in the end tag.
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
        // Only the name is written back; the attributes were scanned just to find the ">".
        out_.append(in_.substr(nameAt, nameEnd - nameAt));
        out_ += '>';
        at_ = close + 1;
    }

    // Copies the element's text up to its end tag, as text for the parser.
    void rawText(std::string_view name)
    {
        std::size_t end = in_.find("</", at_);
        for (; end != std::string_view::npos; end = in_.find("</", end + 2)) {
            std::size_t after = end + 2 + name.size();
            // The name must be followed by white space, "/" or ">", so "</scripts>" does not end a
            // script, and neither does "</script" at the very end of the input.
            if (platform::equalsIgnoringCase(in_.substr(end + 2, name.size()), name) && after < in_.size()
                && (isHtmlSpace(in_[after]) || in_[after] == '/' || in_[after] == '>'))
                break;
        }
        std::string_view text = in_.substr(at_, end == std::string_view::npos ? std::string_view::npos : end - at_);
        // With no matching end tag, the rest of the input is the element's text; otherwise at_
        // stops on the "</", so run handles the end tag next.
        at_ = end == std::string_view::npos ? in_.size() : end;
        if (parserReadsAsRawText(name))
            return void(out_.append(text));
        // The parser would read markup here, attributes and all.
        for (char c : text) {
            // Only "<" is escaped; "&" and ">" pass through unchanged.
            if (c == '<')
                out_ += "&lt;";
            else
                out_ += c;
        }
    }

    std::string_view in_;
    std::size_t at_ = 0;
    std::string out_;
};

} // namespace

std::string markupForHtmlParser(std::string_view html)
{
    return MarkupCleaner(html).run();
}

} // namespace tolven
