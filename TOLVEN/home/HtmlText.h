#pragma once

#include "platform/ui/AttributedString.h"

#include <cstddef>
#include <string_view>

namespace tolven {

// Limits that keep reading a hostile body cheap: only the first bytes of a
// body are read, and reading stops once the text or the count of elements
// reaches its limit (the text read so far is kept).
inline constexpr std::size_t kMaxHtmlInputBytes = 1024 * 1024;
inline constexpr std::size_t kMaxHtmlTextBytes = 64 * 1024;
inline constexpr std::size_t kMaxHtmlElements = 10000;

// The styled text a reader of HTML makes of `html` (a UTF-8 document or
// fragment). Only its characters are kept, without styles: entities decoded,
// runs of white space collapsed, each paragraph or other block on a line of
// its own, a line break for each <br>, list items with their marker, and no
// text from scripts, styles or the document's head. Text that is not UTF-8,
// or a body the HTML parser gives up on (for example markup nested deeper
// than it allows), gives the empty text.
platform::ui::AttributedString htmlToAttributedString(std::string_view html);

} // namespace tolven
