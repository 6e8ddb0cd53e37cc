/*
 * Tests how FontLibrary's shared instance resolves font names and how measureText and layOutText
 * measure and break text. A fixture writes a fonts.conf into the test bundle's folder and loads it
 * through loadConfigurationOfBundle. Its TearDown puts the process-wide library back on the system
 * configuration, so an alias loaded in one test does not reach the tests that run after it.
 * Table-driven cases check line counts, truncation, height as a multiple of one line's height,
 * width limits and font scaling. Layout tests read Pango's lines directly to see where the text
 * broke.
 */
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/testing/Seams.h"
#include "platform/ui/graphics/FontLibrary.h"
#include "platform/ui/graphics/TextLayout.h"
#include "platform/ui/graphics/TextMeasurement.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform::ui;

namespace {

// The 120- and 150-point width limits below expect this text to wrap or be cut at the 14- and
// 17-point system fonts, so it must stay longer than those widths.
const std::string longText = "The quick brown fox jumps over the lazy dog and keeps running far away";

// A bundle whose fonts.conf maps the application's font name to the Noto face.
class FontConfigurationTest : public ::testing::Test {
protected:
    // The temporary stream flushes and closes at the end of the statement, so the file is complete
    // before the next load reads it.
    void writeFontsConf(const std::string& body) { std::ofstream(env.bundleFolder() / "fonts.conf") << body; }
    // FontLibrary::shared() is process-wide, so the alias a test loads would otherwise stay in
    // effect for every later test.
    void TearDown() override { FontLibrary::shared().useSystemConfiguration(); }

    // The tests write into its bundleFolder() and then load Bundle::main(), so they depend on both
    // naming the same folder.
    platform::TestEnvironment env;
};

// A fontconfig rule: a pattern whose family is AppSans-Bold has its family replaced, with strong
// binding, by Noto Sans CJK KR, and its weight set to bold.
const char* notoAlias = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test name="family"><string>AppSans-Bold</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Noto Sans CJK KR</string></edit>
    <edit name="weight" mode="assign"><const>bold</const></edit>
  </match>
</fontconfig>
)";

} // namespace

TEST_F(FontConfigurationTest, ApplicationFontNamesResolveThroughTheBundlesConfiguration)
{
    // Before the bundle's configuration loads, the name must not already resolve to the Noto
    // family, so the later equality shows that the load made the difference.
    const Font appFont = Font::named("AppSans-Bold", 16);
    EXPECT_NE(FontLibrary::shared().resolvedFamily(appFont), "Noto Sans CJK KR");

    writeFontsConf(notoAlias);
    // ASSERT ends the test here, because every check that follows would only repeat a failed load.
    ASSERT_TRUE(FontLibrary::shared().loadConfigurationOfBundle(platform::Bundle::main()));
    EXPECT_EQ(FontLibrary::shared().resolvedFamily(appFont), "Noto Sans CJK KR");

    // Every Hangul syllable finds a glyph, in the application's font and in the system font.
    for (const Font& font : { appFont, Font::systemFont(14) }) {
        auto text = layOutText("만료일자 출입건물 전체 선택", font, {});
        // Pango counts the characters it found no glyph for; zero means the face resolved for each
        // font covers every syllable.
        EXPECT_EQ(pango_layout_get_unknown_glyphs_count(text.layout.get()), 0);
        // A positive width shows the text was laid out rather than dropped.
        EXPECT_GT(text.measurement.size.width, 0);
    }
}

// Runs on the system configuration, with no bundle alias, and relies only on the installed Noto
// face and its two weights.
TEST(FontWeights, ANameWithAWeightOrASystemWeightDrawsInThatWeight)
{
    struct Case {
        Font font;
        int weight;
    };
    // The installed Noto face has a regular and a bold weight; semibold comes nearest to bold.
    const Case cases[] = {
        { Font::named("Noto Sans CJK KR-Bold", 16), 700 },
        { Font::named("Noto Sans CJK KR-semibold", 16), 700 },
        { Font::named("Noto Sans CJK KR-Regular", 16), 400 },
        { Font::named("Noto Sans CJK KR", 16), 400 },
        { Font::systemFont(16, FontWeight::bold), 700 },
        { Font::systemFont(16), 400 },
    };
    for (const auto& c : cases) {
        // Each failure is labelled with the font's name and numeric weight, because several cases
        // share one family.
        SCOPED_TRACE(c.font.name + " " + std::to_string(static_cast<int>(c.font.weight)));
        EXPECT_EQ(FontLibrary::shared().resolvedWeight(c.font), c.weight);
    }
    // The weight suffix is not part of the resolved family: the family is the bare name.
    EXPECT_EQ(FontLibrary::shared().resolvedFamily(Font::named("Noto Sans CJK KR-Bold", 16)), "Noto Sans CJK KR");
}

// A file that fails to parse must be reported once and must leave the alias from the earlier load
// in effect.
TEST_F(FontConfigurationTest, AMalformedConfigurationKeepsThePreviousOne)
{
    writeFontsConf(notoAlias);
    ASSERT_TRUE(FontLibrary::shared().loadConfigurationOfBundle(platform::Bundle::main()));

    std::vector<std::string> lines;
    // The lambda holds a reference to the local vector, so the sink is reset before the vector
    // goes out of scope.
    platform::setConsoleSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });
    // An element that is never closed, so the parser rejects the file.
    writeFontsConf("<fontconfig><match>");
    EXPECT_FALSE(FontLibrary::shared().loadConfigurationOfBundle(platform::Bundle::main()));
    platform::setConsoleSinkForTesting({});

    EXPECT_EQ(lines.size(), 1u);
    // The alias still resolves, so the failed load did not replace the working configuration with
    // nothing.
    EXPECT_EQ(FontLibrary::shared().resolvedFamily(Font::named("AppSans-Bold", 16)), "Noto Sans CJK KR");
}

TEST(TextMeasurement, LinesWidthsAndTruncation)
{
    const Font font = Font::systemFont(17);
    // One line's height, from a sample with an ascender and a descender; each case expects its
    // height within a point of lineCount times this.
    const double lineHeight = measureText("Hg", font).size.height;
    // A zero or tiny height would make the per-case height check meaningless.
    ASSERT_GT(lineHeight, 10);

    struct Case {
        const char* name;
        std::string text;
        TextOptions options;
        int lines; // 0: more than two
        bool truncated;
    };
    // Together these show the rules: with no numberOfLines the limit is one line, an explicit 0
    // removes the limit, and text cut by the width or the line limit reports truncated. For
    // example, "one\ntwo" with default options keeps one line and is truncated.
    const Case cases[] = {
        { "one line, no limit", longText, {}, 1, false },
        { "one line cut to the width", longText, { .widthLimit = 120 }, 1, true },
        { "wrapped without a line limit", longText, { .widthLimit = 120, .numberOfLines = 0 }, 0, false },
        { "wrapped to two lines", longText, { .widthLimit = 120, .numberOfLines = 2 }, 2, true },
        { "clipped to two lines", longText,
            { .widthLimit = 120, .numberOfLines = 2, .lineBreakMode = LineBreakMode::byWordWrapping }, 2, true },
        { "paragraphs beyond the limit", "one\ntwo\nthree", { .widthLimit = 300, .numberOfLines = 2 }, 2, true },
        { "paragraphs without a width", "one\ntwo", {}, 1, true },
        { "paragraphs that fit", "one\ntwo", { .numberOfLines = 0 }, 2, false },
        { "head truncation", longText, { .widthLimit = 120, .lineBreakMode = LineBreakMode::byTruncatingHead }, 1,
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto measured = measureText(c.text, font, c.options);
        // A line count of 0 in the table means more than two lines, because the exact wrap count
        // depends on the font's metrics.
        if (c.lines == 0) {
            EXPECT_GT(measured.lineCount, 2);
        } else {
            EXPECT_EQ(measured.lineCount, c.lines);
        }
        EXPECT_EQ(measured.truncated, c.truncated);
        // Height follows the lines kept, not the lines the text would need: a case cut to two
        // lines still measures about 2 × lineHeight.
        EXPECT_NEAR(measured.size.height, measured.lineCount * lineHeight, 1.0);
        // A widthLimit of 0 means no limit, so width is bounded only when a limit was given.
        if (c.options.widthLimit > 0) {
            EXPECT_LE(measured.size.width, c.options.widthLimit);
        }
        // No case here sets adjustsFontSizeToFitWidth, so the font keeps its full size.
        EXPECT_EQ(measured.fontScale, 1);
    }
}

TEST(TextMeasurement, EmptyTextMeasuresNothingAndBrokenUtf8StillMeasures)
{
    auto empty = measureText("", Font::systemFont(17));
    // Empty text gives a zero size and zero lines, not the height of one empty line.
    EXPECT_EQ(empty.size, Size {});
    EXPECT_EQ(empty.lineCount, 0);

    // An explicit-length string carries bytes that are not valid UTF-8 and an embedded NUL. With a
    // font of size 0 named Missing-Font, it must still measure as one line with a width.
    auto broken
        = measureText(std::string("ab\xC3\x28\xFF", 5) + std::string(1, '\0') + "cd", Font::named("Missing-Font", 0));
    EXPECT_EQ(broken.lineCount, 1);
    EXPECT_GT(broken.size.width, 0);
}

TEST(TextMeasurement, ShrinksToFitDownToTheMinimumScale)
{
    const Font font = Font::systemFont(14);
    // The text's natural single-line width at full size; each limit below is a fraction of it.
    const double natural = measureText("Parking area fee", font).size.width;

    // At 70% of the natural width, with scaling allowed down to half size, the text fits by
    // shrinking: the scale lands near 0.7 and nothing is cut.
    auto shrunk = measureText("Parking area fee", font,
        { .widthLimit = natural * 0.7, .adjustsFontSizeToFitWidth = true, .minimumScaleFactor = 0.5 });
    EXPECT_FALSE(shrunk.truncated);
    EXPECT_LE(shrunk.size.width, natural * 0.7);
    EXPECT_NEAR(shrunk.fontScale, 0.7, 0.05);

    // At 30% the text would need a scale near 0.3, below the 0.5 floor, so it stops at exactly 0.5
    // and is truncated.
    auto atMinimum = measureText("Parking area fee", font,
        { .widthLimit = natural * 0.3, .adjustsFontSizeToFitWidth = true, .minimumScaleFactor = 0.5 });
    EXPECT_TRUE(atMinimum.truncated);
    EXPECT_DOUBLE_EQ(atMinimum.fontScale, 0.5);

    // A factor of zero means the font keeps its size.
    auto noFactor
        = measureText("Parking area fee", font, { .widthLimit = natural * 0.7, .adjustsFontSizeToFitWidth = true });
    EXPECT_EQ(noFactor.fontScale, 1);
    // The same 70% limit that shrank the text above now cuts it at full size.
    EXPECT_TRUE(noFactor.truncated);

    // Shrinking also applies to wrapped text: the scale drops below 1 while the line count stays
    // within the two-line limit.
    auto wrapped = measureText(longText, font,
        { .widthLimit = 150, .numberOfLines = 2, .adjustsFontSizeToFitWidth = true, .minimumScaleFactor = 0.5 });
    EXPECT_LT(wrapped.fontScale, 1);
    EXPECT_LE(wrapped.lineCount, 2);
}

// The lines of a laid-out text, as UTF-8.
std::vector<std::string> linesOf(const TextLayout& laidOut)
{
    // Pango's start_index and length are byte offsets into this UTF-8 text, so each line is copied
    // as a byte range.
    const char* text = pango_layout_get_text(laidOut.layout.get());
    std::vector<std::string> lines;
    // The list belongs to the layout; it is only walked here, never freed.
    for (GSList* item = pango_layout_get_lines_readonly(laidOut.layout.get()); item; item = item->next) {
        auto* line = static_cast<PangoLayoutLine*>(item->data);
        lines.emplace_back(text + line->start_index, static_cast<std::size_t>(line->length));
    }
    return lines;
}

TEST(TextMeasurement, KoreanWrapsBetweenWordsAndALongWordStillBreaks)
{
    const Font font = Font::systemFont(14);
    const TextOptions wrapping {
        .widthLimit = 120, .numberOfLines = 0, .lineBreakMode = LineBreakMode::byWordWrapping
    };
    // Each line ends at a space: no word is cut between two syllables.
    const std::string sentence = "출입증을 발급받으려면 관리자에게 문의하세요";
    auto lines = linesOf(layOutText(sentence, font, wrapping));
    // More than two lines guarantees at least two line ends to check.
    ASSERT_GT(lines.size(), 2u);
    // Every line but the last must end with the space it broke at; the last line ends where the
    // text ends.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].back(), ' ') << lines[i];

    // A word wider than the line breaks inside rather than running past the width.
    const std::string word = "가나다라마바사아자차카타파하가나다라마바사아자차카타파하";
    // A short word follows the long one, yet the long word must still split over several lines
    // without passing 120 points.
    auto long_ = layOutText(word + " 끝", font, wrapping);
    EXPECT_GT(long_.measurement.lineCount, 2);
    EXPECT_LE(long_.measurement.size.width, 120);

    // Breaking by characters asks for syllable breaks.
    auto byCharacters = linesOf(layOutText(
        sentence, font, { .widthLimit = 120, .numberOfLines = 0, .lineBreakMode = LineBreakMode::byCharWrapping }));
    // A first line ending in something other than a space shows the break fell inside a word,
    // where word wrapping would have broken after the space.
    EXPECT_NE(byCharacters.front().back(), ' ');
}
