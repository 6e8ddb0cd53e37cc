/*
 * Lays out plain and attributed text with Pango on the toolkit's shared context, returning the
 * layouts with their measurements. Plain text uses one layout: font, width, alignment and wrap
 * mode are set, Hangul words are kept whole where they fit, the font may shrink to fit a line
 * count, and excess lines are cut or ellipsized. Attributed text is split into paragraphs, each
 * laid out on its own with the paragraph style of its first run and per-run font and colour
 * attributes, then stacked vertically with paragraph spacing. Text that is not valid UTF-8 is
 * repaired before Pango sees it.
 */
#include "platform/ui/graphics/TextLayout.h"

#include "platform/ui/AttributedString.h"
#include "platform/ui/graphics/FontBackend.h"

#include <algorithm>
#include <string>

namespace platform::ui {

namespace {

// Other modes give no ellipsis, and limitLines then cuts the extra lines instead.
PangoEllipsizeMode ellipsizeMode(LineBreakMode mode)
{
    switch (mode) {
    case LineBreakMode::byTruncatingHead: return PANGO_ELLIPSIZE_START;
    case LineBreakMode::byTruncatingTail: return PANGO_ELLIPSIZE_END;
    case LineBreakMode::byTruncatingMiddle: return PANGO_ELLIPSIZE_MIDDLE;
    default: return PANGO_ELLIPSIZE_NONE;
    }
}

void applyAlignment(PangoLayout* layout, TextAlignment alignment)
{
    pango_layout_set_justify(layout, alignment == TextAlignment::justified);
    switch (alignment) {
    case TextAlignment::center: pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER); break;
    case TextAlignment::right: pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT); break;
    default: pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT); break;
    }
}

// Passes the scale to fontDescription; shrinkToFit calls this with each trial scale.
void applyFont(PangoLayout* layout, const Font& font, double scale)
{
    auto description = fontDescription(font, scale);
    pango_layout_set_font_description(layout, description.get());
}

void applyWidth(PangoLayout* layout, double width)
{
    // Pango widths are in units of 1/PANGO_SCALE; zero or negative means no limit, which Pango
    // takes as -1.
    pango_layout_set_width(layout, width > 0 ? static_cast<int>(width * PANGO_SCALE) : -1);
}

bool fitsLineCount(PangoLayout* layout, int numberOfLines)
{
    // Zero or negative line counts mean no limit.
    return numberOfLines <= 0 || pango_layout_get_line_count(layout) <= numberOfLines;
}

// Returns the largest scale, down to the minimum factor, at which the text
// fits its lines, and leaves the layout at that scale.
double shrinkToFit(PangoLayout* layout, const Font& font, const TextOptions& options)
{
    // Example for one line: text 300 wide at scale 1 with a 200 limit gives a first guess of 0.67,
    // clamped to the minimum scale factor if that is larger.
    double low = options.minimumScaleFactor;
    double high = 1;
    if (options.numberOfLines == 1) {
        // One line's width grows with the font size, so the ratio is nearly exact.
        applyWidth(layout, -1);
        PangoRectangle natural;
        pango_layout_get_extents(layout, nullptr, &natural);
        applyWidth(layout, options.widthLimit);
        if (natural.width > 0) {
            double guess = std::clamp(options.widthLimit * PANGO_SCALE / natural.width, low, 1.0);
            applyFont(layout, font, guess);
            if (fitsLineCount(layout, 1))
                return guess;
            // A guess that still wraps becomes the upper end of the search.
            high = guess;
        }
    }
    // Eight halvings of the range: with a minimum of 0.5 the last step is under 0.002.
    for (int step = 0; step < 8; ++step) {
        double middle = (low + high) / 2;
        applyFont(layout, font, middle);
        (fitsLineCount(layout, options.numberOfLines) ? low : high) = middle;
    }
    // The last trial may have failed, so the layout is set back to low.
    applyFont(layout, font, low);
    return low;
}

// Keeps the first lines that the options allow; returns whether text was left out.
bool limitLines(PangoLayout* layout, const std::string& text, const TextOptions& options)
{
    const int limit = options.numberOfLines;
    if (limit <= 0 || pango_layout_get_line_count(layout) <= limit)
        return false;
    // Byte offsets into text: where the last shown line starts and where the first hidden one
    // starts.
    const int lastStart = pango_layout_get_line_readonly(layout, limit - 1)->start_index;
    const int firstHidden = pango_layout_get_line_readonly(layout, limit)->start_index;

    auto ellipsize = ellipsizeMode(options.lineBreakMode);
    if (ellipsize != PANGO_ELLIPSIZE_NONE && options.widthLimit > 0) {
        int height = 0;
        // The shown lines' height becomes the layout's height limit, so Pango ellipsizes on the
        // last of them.
        for (int index = 0; index < limit; ++index) {
            PangoRectangle logical;
            pango_layout_line_get_extents(pango_layout_get_line_readonly(layout, index), nullptr, &logical);
            height += logical.height;
        }
        // The last shown line's paragraph runs on into the ellipsis; later paragraphs go.
        auto paragraphEnd = std::min(text.find_first_of("\r\n", lastStart), text.size());
        pango_layout_set_text(layout, text.data(), static_cast<int>(paragraphEnd));
        pango_layout_set_ellipsize(layout, ellipsize);
        pango_layout_set_height(layout, height);
        // If Pango still gives more lines than allowed, the ellipsis is undone and the text is cut
        // instead.
        if (pango_layout_get_line_count(layout) <= limit)
            return true;
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
        pango_layout_set_height(layout, -1);
    }
    // Without an ellipsis the hidden lines are simply cut off.
    auto keep = static_cast<std::size_t>(firstHidden);
    // Line breaks just before the first hidden line are dropped so no empty line trails the last
    // shown one.
    while (keep > 0 && (text[keep - 1] == '\n' || text[keep - 1] == '\r'))
        --keep;
    pango_layout_set_text(layout, text.data(), static_cast<int>(keep));
    return true;
}

bool isHangul(gunichar c)
{
    // Jamo, compatibility jamo, Jamo Extended-A and the range from the first syllable to U+D7FF,
    // which also takes in Jamo Extended-B.
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xA960 && c <= 0xA97F)
        || (c >= 0xAC00 && c <= 0xD7FF);
}

struct ByteRange {
    guint start;
    guint end;
};

// The runs of two or more Hangul letters in `text`.
std::vector<ByteRange> hangulWords(std::string_view text)
{
    // Byte offsets, as Pango attributes use. A single syllable is not a word, as it has no inner
    // break to suppress.
    std::vector<ByteRange> words;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* word = nullptr;
    auto close = [&](const char* at) {
        if (word && g_utf8_strlen(word, at - word) > 1)
            words.push_back({ static_cast<guint>(word - begin), static_cast<guint>(at - begin) });
        word = nullptr;
    };
    // Example: "한국 a 말" gives one range, the six bytes of 한국.
    for (const char* p = begin; p < end; p = g_utf8_next_char(p)) {
        if (isHangul(g_utf8_get_char(p)))
            word = word ? word : p;
        else
            close(p);
    }
    close(end);
    return words;
}

// Korean is wrapped between words, as on the phone, where the line-breaking
// rules alone would break between any two syllables: no break is allowed
// inside a Hangul word. A word too wide for its line gets its breaks back,
// as word wrapping falls back to characters. `base` holds the text's other
// attributes (may be null).
void wrapHangulByWords(PangoLayout* layout, std::string_view text, double widthLimit, PangoAttrList* base)
{
    std::vector<ByteRange> words = widthLimit > 0 ? hangulWords(text) : std::vector<ByteRange> {};
    if (words.empty())
        return;
    // Lines wider than this are taken to overflow.
    const int limit = static_cast<int>(widthLimit * PANGO_SCALE);
    // Each round frees the words on lines that overflow; a handful settles it.
    for (int round = 0; round < 4 && !words.empty(); ++round) {
        // Each round starts from a fresh copy of base, so no-break attributes of earlier rounds do
        // not pile up.
        PangoAttrList* attributes = base ? pango_attr_list_copy(base) : pango_attr_list_new();
        for (const auto& word : words) {
            PangoAttribute* keep = pango_attr_allow_breaks_new(FALSE);
            keep->start_index = word.start;
            keep->end_index = word.end;
            pango_attr_list_insert(attributes, keep);
        }
        pango_layout_set_attributes(layout, attributes);
        // The layout keeps its own reference to the list.
        pango_attr_list_unref(attributes);

        const auto before = words.size();
        for (GSList* item = pango_layout_get_lines_readonly(layout); item; item = item->next) {
            auto* line = static_cast<PangoLayoutLine*>(item->data);
            PangoRectangle logical;
            pango_layout_line_get_extents(line, nullptr, &logical);
            if (logical.width <= limit)
                continue;
            const auto lineStart = static_cast<guint>(line->start_index);
            const auto lineEnd = lineStart + static_cast<guint>(line->length);
            // Every word touching an overflowing line loses its protection, even one that fits on
            // its own. Example: a word wider than the line overflows in round one and is freed,
            // and round two lets Pango break it by characters.
            std::erase_if(words, [&](const ByteRange& w) { return w.start < lineEnd && w.end > lineStart; });
        }
        // No word freed means the layout has settled and keeps the current attributes.
        if (words.size() == before)
            return;
    }
    // Reached when every word has been freed or four rounds did not settle; the layout falls back
    // to base alone.
    pango_layout_set_attributes(layout, base);
}

std::string validUtf8(std::string_view text)
{
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return std::string(text);
    // Invalid bytes become U+FFFD, so byte offsets after them may shift.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

} // namespace

TextLayout layOutText(std::string_view rawText, const Font& font, const TextOptions& options)
{
    // Empty text gives an empty layout with default measurements.
    TextLayout result { GObjectPtr<PangoLayout>(pango_layout_new(pangoContext())), {} };
    PangoLayout* layout = result.layout.get();
    if (rawText.empty())
        return result;

    const std::string text = validUtf8(rawText);
    // Font, width, alignment and wrap are set before the text, so the Hangul pass and the line
    // counts below see the final settings.
    applyFont(layout, font, 1);
    applyWidth(layout, options.widthLimit);
    applyAlignment(layout, options.alignment);
    pango_layout_set_wrap(
        layout, options.lineBreakMode == LineBreakMode::byCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    if (options.lineBreakMode != LineBreakMode::byCharWrapping)
        wrapHangulByWords(layout, text, options.widthLimit, nullptr);

    auto& measurement = result.measurement;
    // Shrinking needs a width, a positive line count and a minimum scale strictly between 0 and 1.
    const bool mayShrink = options.adjustsFontSizeToFitWidth && options.widthLimit > 0 && options.numberOfLines > 0
        && options.minimumScaleFactor > 0 && options.minimumScaleFactor < 1;
    if (mayShrink && !fitsLineCount(layout, options.numberOfLines))
        measurement.fontScale = shrinkToFit(layout, font, options);
    // Lines are limited after shrinking, at the shrunk size; an ellipsis Pango drew on its own
    // also counts as truncation.
    measurement.truncated = limitLines(layout, text, options) || pango_layout_is_ellipsized(layout);

    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    // Converted from Pango units.
    measurement.size
        = { static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE };
    measurement.lineCount = pango_layout_get_line_count(layout);
    return result;
}

} // namespace platform::ui

namespace platform::ui {

namespace {

struct ParagraphRange {
    std::size_t begin;
    std::size_t end;
};

// Paragraphs end at a line feed, a carriage return (with or without a line
// feed after it) or a paragraph separator.
std::vector<ParagraphRange> paragraphsOf(const std::string& text)
{
    // Example: "a\r\nb\n" gives [0,1), [3,4) and an empty [5,5); a trailing terminator always
    // leaves an empty last paragraph.
    static constexpr std::string_view separator = "\u2029";
    std::vector<ParagraphRange> paragraphs;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t terminator = 0;
        if (text[i] == '\n')
            terminator = 1;
        else if (text[i] == '\r')
            terminator = i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        else if (text.compare(i, separator.size(), separator) == 0)
            terminator = separator.size();
        if (!terminator) {
            ++i;
            continue;
        }
        paragraphs.push_back({ begin, i });
        i += terminator;
        begin = i;
    }
    paragraphs.push_back({ begin, text.size() });
    return paragraphs;
}

// Gives the first run that ends past location, the last run's attributes when location lies beyond
// every run, and null when there are no runs.
const TextAttributes* attributesAt(const AttributedString& text, std::size_t location)
{
    const auto& runs = text.runs();
    for (const auto& run : runs) {
        if (location < run.location + run.length)
            return &run.attributes;
    }
    return runs.empty() ? nullptr : &runs.back().attributes;
}

void insertAttribute(PangoAttrList* list, PangoAttribute* attribute, std::size_t start, std::size_t end)
{
    attribute->start_index = static_cast<guint>(start);
    attribute->end_index = static_cast<guint>(end);
    pango_attr_list_insert(list, attribute);
}

guint16 colorChannel(double value)
{
    // Clamped to [0, 1] and scaled to Pango's 16-bit channels, truncating: 0.5 gives 32767.
    return static_cast<guint16>(std::clamp(value, 0.0, 1.0) * 65535);
}

} // namespace

AttributedTextLayout layOutAttributedText(
    const AttributedString& text, const TextAttributes& defaults, double widthLimit)
{
    // Text that is not UTF-8 throughout is drawn without its runs: their byte
    // ranges no longer match once the bad bytes are replaced.
    const bool valid = g_utf8_validate(text.string().data(), static_cast<gssize>(text.length()), nullptr);
    // The repaired copy is made only for invalid text; for valid text the string is used in place.
    const std::string repaired = valid ? std::string() : validUtf8(text.string());
    const std::string& string = valid ? text.string() : repaired;
    const std::vector<AttributedString::Run> noRuns;
    const auto& runs = valid ? text.runs() : noRuns;

    AttributedTextLayout result;
    const Font defaultFont = defaults.font.value_or(Font {});
    const Color defaultColor = defaults.foregroundColor.value_or(Color::label());
    const auto paragraphs = paragraphsOf(string);
    double y = 0;
    for (std::size_t index = 0; index < paragraphs.size(); ++index) {
        const auto [begin, end] = paragraphs[index];
        // The paragraph style and the base font come from the run covering the paragraph's first
        // byte, else from the defaults.
        const TextAttributes* first = valid ? attributesAt(text, begin) : nullptr;
        const ParagraphStyle style = first && first->paragraphStyle
            ? *first->paragraphStyle
            : defaults.paragraphStyle.value_or(ParagraphStyle {});

        GObjectPtr<PangoLayout> layout(pango_layout_new(pangoContext()));
        applyFont(layout.get(), first && first->font ? *first->font : defaultFont, 1);
        applyWidth(layout.get(), widthLimit);
        applyAlignment(layout.get(), style.alignment);
        pango_layout_set_wrap(layout.get(),
            style.lineBreakMode == LineBreakMode::byCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
        // Line spacing converted to Pango units.
        pango_layout_set_spacing(layout.get(), static_cast<int>(style.lineSpacing * PANGO_SCALE));
        pango_layout_set_text(layout.get(), string.data() + begin, static_cast<int>(end - begin));

        PangoAttrList* attributes = pango_attr_list_new();
        for (const auto& run : runs) {
            // Each run is clipped to the paragraph and shifted to paragraph-relative bytes: a run
            // over [4,10) in a paragraph over [6,20) becomes [0,4).
            const std::size_t from = std::max(run.location, begin);
            const std::size_t to = std::min(run.location + run.length, end);
            if (from >= to)
                continue;
            const Font font = run.attributes.font.value_or(defaultFont);
            insertAttribute(
                attributes, pango_attr_font_desc_new(fontDescription(font).get()), from - begin, to - begin);
            const Color color = run.attributes.foregroundColor.value_or(defaultColor);
            insertAttribute(attributes,
                pango_attr_foreground_new(colorChannel(color.red), colorChannel(color.green), colorChannel(color.blue)),
                from - begin, to - begin);
            // Pango reads an alpha of 0 as "not set"; 1 in 65535 draws nothing all the same.
            insertAttribute(attributes,
                pango_attr_foreground_alpha_new(std::max<guint16>(1, colorChannel(color.alpha))), from - begin,
                to - begin);
        }
        pango_layout_set_attributes(layout.get(), attributes);
        // The run attributes go in as base, so they stay in place through every Hangul round.
        if (style.lineBreakMode != LineBreakMode::byCharWrapping)
            wrapHangulByWords(
                layout.get(), std::string_view(string).substr(begin, end - begin), widthLimit, attributes);
        // The layout and wrapHangulByWords hold their own references by now.
        pango_attr_list_unref(attributes);

        // The first paragraph gets no spacing before it, and the last none after it.
        if (index > 0)
            y += style.paragraphSpacingBefore;
        PangoRectangle logical;
        pango_layout_get_extents(layout.get(), nullptr, &logical);
        // Each layout is stored with its top offset, y before its own height is added.
        result.paragraphs.push_back({ std::move(layout), y });
        y += static_cast<double>(logical.height) / PANGO_SCALE;
        result.size.width = std::max(result.size.width, static_cast<double>(logical.width) / PANGO_SCALE);
        if (index + 1 < paragraphs.size())
            y += style.paragraphSpacing;
    }
    // The total height includes all paragraph spacing between paragraphs.
    result.size.height = y;
    return result;
}

} // namespace platform::ui
