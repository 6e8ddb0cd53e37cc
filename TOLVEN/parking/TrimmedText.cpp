/*
 * Trims white space by decoding UTF-8 one code point at a time and remembering the byte span from
 * the first non-space character to the end of the last one.
 */
#include "TOLVEN/parking/TrimmedText.h"

#include <cstdint>

namespace tolven {

namespace {

bool isWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point that starts at `at` and its length in bytes; a byte that
// starts no well-formed sequence counts as one character that is no space.
std::pair<char32_t, std::size_t> decodeAt(std::string_view text, std::size_t at)
{
    auto byte = static_cast<unsigned char>(text[at]);
    std::size_t length = byte < 0x80 ? 1
        : (byte >> 5) == 0x6         ? 2
        : (byte >> 4) == 0xE         ? 3
        : (byte >> 3) == 0x1E        ? 4
                                     : 0;
    // A stray continuation byte, or a sequence cut off by the end of the text, becomes one byte of
    // U+FFFD, which is not white space and so is kept.
    if (length == 0 || at + length > text.size())
        return { 0xFFFD, 1 };
    // The lead byte keeps its payload bits and each continuation byte adds six: C3 A9 gives (0x03
    // << 6) | 0x29 = 0xE9.
    char32_t c = length == 1 ? byte : byte & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return { 0xFFFD, 1 };
        c = (c << 6) | (next & 0x3F);
    }
    return { c, length };
}

} // namespace

std::string trimmedText(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = 0;
    bool seenText = false;
    for (std::size_t at = 0; at < text.size();) {
        auto [c, length] = decodeAt(text, at);
        if (!isWhiteSpace(c)) {
            if (!seenText)
                begin = at;
            seenText = true;
            end = at + length;
        }
        at += length;
    }
    // Empty input, or input that is all white space, gives an empty string.
    return seenText ? std::string(text.substr(begin, end - begin)) : std::string();
}

} // namespace tolven
