#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/graphics/TextMeasurement.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

// How a paragraph is set. It holds for a whole paragraph: the style at the
// paragraph's first character is the style of all of it.
struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::natural;
    LineBreakMode lineBreakMode = LineBreakMode::byWordWrapping;
    // Extra points between the lines of a paragraph.
    double lineSpacing = 0;
    // Points after the paragraph, and before it (not before the first one).
    double paragraphSpacing = 0;
    double paragraphSpacingBefore = 0;

    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

// The attributes of a run of text; what a run leaves unset, the view that
// draws it decides.
struct TextAttributes {
    std::optional<Font> font = std::nullopt;
    std::optional<Color> foregroundColor = std::nullopt;
    std::optional<ParagraphStyle> paragraphStyle = std::nullopt;

    friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

// UTF-8 text with attributes over runs of it. Locations and lengths count
// bytes. Paragraphs end at line feeds; a line separator (U+2028) breaks the
// line inside its paragraph.
class AttributedString {
public:
    struct Run {
        std::size_t location = 0;
        std::size_t length = 0;
        TextAttributes attributes;

        friend bool operator==(const Run&, const Run&) = default;
    };

    AttributedString() = default;
    explicit AttributedString(std::string string, TextAttributes attributes = {});

    const std::string& string() const { return string_; }
    std::size_t length() const { return string_.size(); }
    bool empty() const { return string_.empty(); }
    // Runs cover the string in order, without gaps; the empty string has none.
    const std::vector<Run>& runs() const { return runs_; }

    void append(const AttributedString& other);
    // Sets over the range what `attributes` sets and keeps the rest of each
    // run's attributes; the range is cut to the string.
    void addAttributes(const TextAttributes& attributes, std::size_t location, std::size_t length);

    friend bool operator==(const AttributedString&, const AttributedString&) = default;

private:
    // Splits the run containing `location` so that a run starts there.
    void splitAt(std::size_t location);

    std::string string_;
    std::vector<Run> runs_;
};

} // namespace platform::ui
