#pragma once

#include <string>
#include <string_view>

namespace tolven {

// `text` without the white space and line breaks at either end, Unicode's
// as well as ASCII's (no-break and ideographic spaces included).
std::string trimmedText(std::string_view text);

} // namespace tolven
