// A notice's HTML body, as the notice screen reads it: the text must stay
// UTF-8 and within its limit whatever the markup.
#include "TOLVEN/home/HtmlText.h"
#include "platform/foundation/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text = tolven::htmlToAttributedString({ reinterpret_cast<const char*>(data), size }).string();
    if (text.size() > tolven::kMaxHtmlTextBytes || !platform::isValidUtf8(text))
        __builtin_trap();
    return 0;
}
