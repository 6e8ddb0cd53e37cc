#pragma once

#include <string>
#include <string_view>

namespace devstack {

// `text` with the characters that mean markup in HTML text and attribute values
// written as character references.
std::string htmlEscaped(std::string_view text);

} // namespace devstack
