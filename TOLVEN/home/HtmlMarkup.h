#pragma once

#include <string>
#include <string_view>

namespace tolven {

inline bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Markup tokenised as a browser tokenises it, rewritten for libxml2's older
// HTML parser where the two disagree: comments, and all that a browser reads
// as a comment (`<![if ...]>`, `<![CDATA[...]]>`, `<?...>`, `</ ...>`), are
// left out; a "<" that opens no tag, or that stands in the text of a
// raw-text element the parser would read as markup (a textarea's, say),
// becomes "&lt;"; end tags lose their
// attributes; a start tag keeps at most kMaxHtmlAttributes attributes (the
// parser compares each one with all those before it, so a tag of a hundred
// thousand takes it tens of seconds); a tag cut off by the end is dropped.
// The input holds no NUL. One pass, linear in the input.
std::string markupForHtmlParser(std::string_view html);

} // namespace tolven
