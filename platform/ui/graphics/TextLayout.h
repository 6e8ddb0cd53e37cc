#pragma once

#include "platform/ui/graphics/GObjectPtr.h"
#include "platform/ui/graphics/TextMeasurement.h"

#include <pango/pango.h>

#include <vector>

namespace platform::ui {

// Text laid out for drawing, and its measurement. Measuring and drawing go
// through this one function so that what is drawn is what was measured.
struct TextLayout {
    GObjectPtr<PangoLayout> layout;
    TextMeasurement measurement;
};

TextLayout layOutText(std::string_view text, const Font& font, const TextOptions& options);

// Attributed text laid out one paragraph under the other, each paragraph with
// its own style and the spacing between them.
struct AttributedTextLayout {
    struct Paragraph {
        GObjectPtr<PangoLayout> layout;
        double top;
    };
    std::vector<Paragraph> paragraphs;
    Size size;
};

AttributedTextLayout layOutAttributedText(
    const AttributedString& text, const TextAttributes& defaults, double widthLimit);

} // namespace platform::ui
