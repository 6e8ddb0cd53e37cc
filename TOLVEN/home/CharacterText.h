#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolven {

// Texts of the backend counted as a reader counts them, in characters (code
// points) rather than bytes, so a cut never splits a Hangul syllable.
inline std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    for (unsigned char byte : text)
        count += (byte & 0xC0) != 0x80;
    return count;
}

// The first `count` characters of `text`, or all of it when it is shorter.
inline std::string characterPrefix(std::string_view text, std::size_t count)
{
    std::size_t seen = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if ((static_cast<unsigned char>(text[index]) & 0xC0) != 0x80 && seen++ == count)
            return std::string(text.substr(0, index));
    }
    return std::string(text);
}

} // namespace tolven
