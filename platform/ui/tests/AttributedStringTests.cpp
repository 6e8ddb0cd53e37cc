/*
 * Checks that AttributedString keeps its attributes as runs of start, length and attributes:
 * adding attributes splits runs at the range edges, merges the new values into the old, and joins
 * neighbours that end up equal, while appending places the new runs after the existing text.
 */
#include "platform/ui/AttributedString.h"

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

using Runs = std::vector<AttributedString::Run>;

TEST(AttributedString, AttributesSplitAndJoinRunsOverByteRanges)
{
    const TextAttributes bold { .font = Font::boldSystemFont(14) };
    TextAttributes boldRed = bold;
    boldRed.foregroundColor = Color::rgba(1, 0, 0);

    AttributedString text("abcdef", bold);
    // Bytes 2 and 3 gain red over bold, splitting one run into three.
    text.addAttributes({ .foregroundColor = Color::rgba(1, 0, 0) }, 2, 2);
    EXPECT_EQ(text.runs(), (Runs { { 0, 2, bold }, { 2, 2, boldRed }, { 4, 2, bold } }));

    // A range past the end is cut to the string; equal neighbours join.
    text.addAttributes({ .foregroundColor = Color::rgba(1, 0, 0) }, 4, 100);
    EXPECT_EQ(text.runs(), (Runs { { 0, 2, bold }, { 2, 4, boldRed } }));
    // Starts at the end, so nothing is left after cutting and the runs stay as they were.
    text.addAttributes(bold, 6, 3);
    EXPECT_EQ(text.runs(), (Runs { { 0, 2, bold }, { 2, 4, boldRed } }));

    // Same attributes as the last run, so it joins into { 2, 6 }; "ij" with default attributes
    // gets its own run.
    text.append(AttributedString("gh", boldRed));
    text.append(AttributedString("ij"));
    text.append(AttributedString());
    EXPECT_EQ(text.string(), "abcdefghij");
    EXPECT_EQ(text.runs(), (Runs { { 0, 2, bold }, { 2, 6, boldRed }, { 8, 2, {} } }));
    EXPECT_TRUE(AttributedString("", bold).runs().empty());
}

} // namespace
} // namespace platform::ui
