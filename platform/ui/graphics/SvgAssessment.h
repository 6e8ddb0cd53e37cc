#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace platform::ui {

// What drawing an SVG document may pull in and cost, judged from its text
// before librsvg sees it. librsvg decodes embedded and external images without
// any size limit, and filters and expanded references cost without bound.
struct SvgAssessment {
    // The elements drawn with every reference (<use>, href="#id", url(#id))
    // expanded, counted up to this bound.
    static constexpr std::size_t countLimit = 1'000'000;

    // Why the document may not be drawn; empty when it may.
    std::string refusal;
    std::size_t expandedElements = 0;
    // The characters of text to lay out (inside <text>, <tspan> and
    // <textPath>), with references expanded, counted up to the same bound.
    std::size_t expandedCharacters = 0;
};

// Accepts only static vector drawing that stays inside the document: the
// shape, text, gradient, clip, mask, symbol and <use> elements, references to
// "#id" only, and no images (embedded or external), filters, patterns,
// markers, scripts, style sheets, DOCTYPEs or processing instructions, nor
// elements of other namespaces, nor nesting deeper than 64 levels.
SvgAssessment assessSvg(std::span<const std::uint8_t> data);

} // namespace platform::ui
