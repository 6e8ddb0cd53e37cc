#pragma once

#include "platform/ui/AttributedString.h"

#include <cstddef>
#include <string_view>

namespace tolven {

// Limits that keep reading a hostile body cheap: only the first bytes of a
// body are read, a tag keeps only its first attributes, and reading stops
// once the text or the count of elements reaches its limit (the text read so
// far is kept, so markup nested past the element limit keeps the text before it).
inline constexpr std::size_t kMaxHtmlInputBytes = 1024 * 1024;
inline constexpr std::size_t kMaxHtmlTextBytes = 64 * 1024;
inline constexpr std::size_t kMaxHtmlElements = 10000;
inline constexpr std::size_t kMaxHtmlAttributes = 100;

// The styled text a reader of HTML makes of `html` (a UTF-8 document or
// fragment). Only its characters are kept, without styles: entities decoded,
// runs of white space collapsed, each paragraph or other block on a line of
// its own, a line break for each <br>, list items with their marker, and no
// text from scripts, styles or the document's head. As in a browser,
// comments and what a browser reads as one (a word processor's
// "<![if ...]>" markers, "<![CDATA[...]]>") show nothing, and NUL
// characters are skipped. Text that is not UTF-8, or a body the HTML parser
// gives up on, gives the empty text.
platform::ui::AttributedString htmlToAttributedString(std::string_view html);

} // namespace tolven
