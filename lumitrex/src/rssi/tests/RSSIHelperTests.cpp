/*
 * Tests RSSIHelper by writing shaped values straight into UserDefaults, then checking the helper's
 * history, its thresholds and what it stores back. storedHistory decodes the stored value by
 * itself, assuming the shape the helper writes, so stored and in-memory histories can be compared.
 * The fixture's test environment gives each test fresh defaults.
 */
#include "rssi/RSSIHelper.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace lumitrex {
namespace {

using platform::PlistValue;
using Values = std::vector<std::int64_t>;

// Matches the helper's starting template: ten values of 70.
const Values kTemplate(10, 70);

PlistValue storedList(const Values& values)
{
    return PlistValue::Array(values.begin(), values.end());
}

class RSSIHelperTests : public ::testing::Test {
protected:
    platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

    // The history as it is stored now, decoded by a helper of its own.
    std::vector<RSSIHelper::Entry> storedHistory()
    {
        // Reads the same key the helper writes.
        auto stored = defaults().objectForKey("rsscheck");
        auto* array = stored ? stored->get<PlistValue::Array>() : nullptr;
        if (!array)
            return {};
        std::vector<RSSIHelper::Entry> history;
        for (const auto& element : *array) {
            RSSIHelper::Entry entry;
            for (const auto& [key, value] : *element.get<PlistValue::Dictionary>())
                for (const auto& number : *value.get<PlistValue::Array>())
                    entry[key].push_back(*number.get<std::int64_t>());
            history.push_back(entry);
        }
        return history;
    }

    platform::TestEnvironment env;
};

TEST_F(RSSIHelperTests, FirstStartStoresTheDefaultHistory)
{
    RSSIHelper helper;
    // A single entry for reader "0" holding the template, both in memory and in storage.
    std::vector<RSSIHelper::Entry> expected { { { "0", kTemplate } } };
    EXPECT_EQ(helper.history(), expected);
    EXPECT_EQ(storedHistory(), expected);
    // An unknown reader gets 70 without being added.
    EXPECT_EQ(helper.thresholdFor("A1B2C3D4-0000-0000-0000-000000000001"), 70);
}

TEST_F(RSSIHelperTests, StoredHistoryOfAnotherShapeIsReplaced)
{
    // Each shape is rejected by the helper's decoder: text, bare integers, an integer where a list
    // belongs, a real number in a list, and one non-dictionary entry after a good one.
    const std::pair<const char*, PlistValue> cases[] = {
        { "text", PlistValue("rsscheck") },
        { "array of integers", PlistValue::Array { 1, 2 } },
        { "values not arrays", PlistValue::Array { PlistValue::Dictionary { { "R", 70 } } } },
        { "real numbers", PlistValue::Array { PlistValue::Dictionary { { "R", PlistValue::Array { 70.5 } } } } },
        { "one bad entry among good",
            PlistValue::Array { PlistValue::Dictionary { { "R", storedList(kTemplate) } }, PlistValue("x") } },
    };
    for (const auto& [what, stored] : cases) {
        SCOPED_TRACE(what);
        defaults().setObject("rsscheck", stored);
        RSSIHelper helper;
        std::vector<RSSIHelper::Entry> expected { { { "0", kTemplate } } };
        EXPECT_EQ(helper.history(), expected);
        EXPECT_EQ(storedHistory(), expected);
    }
}

TEST_F(RSSIHelperTests, StoredHistoryIsLoadedInOrder)
{
    defaults().setObject("rsscheck",
        PlistValue::Array {
            PlistValue::Dictionary { { "R1", storedList({ 75, 75, 75, 75, 75, 75, 75, 75, 75, 75 }) } },
            PlistValue::Dictionary { { "R2", storedList({ 65, 70, 70, 70, 70, 70, 70, 70, 70, 70 }) } },
            PlistValue::Dictionary { { "R1", storedList({ 65, 65, 65, 65, 65, 65, 65, 65, 65, 65 }) } },
        });
    RSSIHelper helper;
    EXPECT_EQ(helper.history().size(), 3u);
    // The earlier R1 list of 75s wins over the later list of 65s.
    EXPECT_EQ(helper.thresholdFor("R1"), 75); // the first entry holding the reader
    // 65 plus nine 70s sum to 695.
    EXPECT_EQ(helper.thresholdFor("R2"), 69); // 695 / 10, toward zero
    EXPECT_EQ(helper.thresholdFor("R3"), 70);
    // Asking about R3 added nothing.
    EXPECT_EQ(helper.history().size(), 3u);
}

TEST_F(RSSIHelperTests, ThresholdOfOddStoredLists)
{
    defaults().setObject("rsscheck",
        PlistValue::Array {
            PlistValue::Dictionary { { "empty", storedList({}) } },
            PlistValue::Dictionary { { "short", storedList({ 75 }) } },
            PlistValue::Dictionary { { "negative", storedList({ -75, 0, 0, 0, 0, 0, 0, 0, 0, 0 }) } },
            PlistValue::Dictionary { { "huge", storedList({ INT64_MAX, INT64_MAX }) } },
        });
    RSSIHelper helper;
    EXPECT_EQ(helper.thresholdFor("empty"), 70);
    EXPECT_EQ(helper.thresholdFor("short"), 7); // the divisor is 10 whatever the length
    EXPECT_EQ(helper.thresholdFor("negative"), -7);
    // Two INT64_MAX values sum past int64, which the 128-bit sum absorbs: 2·INT64_MAX / 10 =
    // INT64_MAX / 5.
    EXPECT_EQ(helper.thresholdFor("huge"), INT64_MAX / 5);
}

TEST_F(RSSIHelperTests, EmptyStoredHistoryLearnsTheFirstReaderAsked)
{
    defaults().setObject("rsscheck", PlistValue::Array {});
    RSSIHelper helper;
    EXPECT_TRUE(helper.history().empty());
    EXPECT_FALSE(helper.hasReader("R"));
    EXPECT_EQ(helper.thresholdFor("R"), 60);
    EXPECT_TRUE(helper.hasReader("R"));
    // The learned entry holds the template, whose average is 70.
    EXPECT_EQ(helper.thresholdFor("R"), 70);
    // Kept in memory only until the next save.
    EXPECT_EQ(defaults().objectForKey("rsscheck"), PlistValue(PlistValue::Array {}));
}

TEST_F(RSSIHelperTests, SavingClampsAndLearns)
{
    RSSIHelper helper;
    // 90 is clamped to 75. R1 is new, so its list is the template with 75 as the first value.
    helper.saveRssiHistory("R1", 90);
    EXPECT_EQ(helper.history().back(), (RSSIHelper::Entry { { "R1", { 75, 70, 70, 70, 70, 70, 70, 70, 70, 70 } } }));
    EXPECT_EQ(helper.thresholdFor("R1"), 70); // 705 / 10

    helper.saveRssiHistory("R1", 40);
    // 40 is clamped to 65. R1 is now known, so 65 is shifted in front and the last 70 drops off.
    EXPECT_EQ(helper.history().back(), (RSSIHelper::Entry { { "R1", { 65, 75, 70, 70, 70, 70, 70, 70, 70, 70 } } }));

    // A second new reader starts from the template, whose first value is the latest save;
    // the first reader keeps its own list.
    helper.saveRssiHistory("R2", 72);
    EXPECT_EQ(helper.history()[1], (RSSIHelper::Entry { { "R1", { 65, 75, 70, 70, 70, 70, 70, 70, 70, 70 } } }));
    // The template's first value is now 72, while entry "0" keeps its own ten 70s.
    EXPECT_EQ(helper.history()[2], (RSSIHelper::Entry { { "R2", { 72, 70, 70, 70, 70, 70, 70, 70, 70, 70 } } }));
    EXPECT_EQ(helper.templateValues()[0], 72);
    EXPECT_EQ(storedHistory(), helper.history());

    // The stored history is what the next start sees.
    RSSIHelper restarted;
    EXPECT_EQ(restarted.history(), helper.history());
}

TEST_F(RSSIHelperTests, ThresholdReachesTheBoundsAfterTenSaves)
{
    RSSIHelper helper;
    for (int i = 0; i < 10; ++i)
        helper.saveRssiHistory("R", 99);
    // The first save adds the template with 75 at the front. Nine shifts then push out all the
    // 70s, leaving ten 75s.
    EXPECT_EQ(helper.thresholdFor("R"), 75);
    for (int i = 0; i < 10; ++i)
        helper.saveRssiHistory("R", -20);
    // Ten clamped 65s replace the whole list.
    EXPECT_EQ(helper.thresholdFor("R"), 65);
}

TEST_F(RSSIHelperTests, HistoryGrowsToFiftyOneEntriesThenDropsTheOldest)
{
    RSSIHelper helper; // starts with entry "0"
    // Each new reader appends one entry, taking the history from 1 to 51 entries.
    for (int i = 1; i <= 50; ++i)
        helper.saveRssiHistory("R" + std::to_string(i), 70);
    ASSERT_EQ(helper.history().size(), 51u);
    EXPECT_TRUE(helper.hasReader("0"));

    // A known reader changes only its own list.
    helper.saveRssiHistory("R25", 66); // known: the count stays
    EXPECT_EQ(helper.history().size(), 51u);
    EXPECT_TRUE(helper.hasReader("0"));

    // A new reader past the limit removes the front entry "0", so R1 becomes the oldest.
    helper.saveRssiHistory("NEW", 70);
    EXPECT_EQ(helper.history().size(), 51u);
    EXPECT_FALSE(helper.hasReader("0"));
    EXPECT_TRUE(helper.history().front().contains("R1"));
    EXPECT_TRUE(helper.history().back().contains("NEW"));
    EXPECT_EQ(storedHistory().size(), 51u);
}

TEST_F(RSSIHelperTests, AddRssiRewritesEveryEntryOfTheReaderAsItsOwn)
{
    defaults().setObject("rsscheck",
        PlistValue::Array {
            PlistValue::Dictionary { { "R", storedList(kTemplate) }, { "OTHER", storedList(kTemplate) } },
            PlistValue::Dictionary { { "X", storedList(kTemplate) } },
            PlistValue::Dictionary { { "R", storedList({ 66, 67 }) } },
        });
    RSSIHelper helper;
    // Called directly, addRssi skips the clamp and does not store.
    helper.addRssi("R", 75);
    // The first entry is rebuilt with R alone, so OTHER is lost.
    EXPECT_EQ(helper.history()[0], (RSSIHelper::Entry { { "R", { 75, 70, 70, 70, 70, 70, 70, 70, 70, 70 } } }));
    EXPECT_EQ(helper.history()[1], (RSSIHelper::Entry { { "X", kTemplate } }));
    // The short list keeps its length of two: 75 goes in front and 67 drops off.
    EXPECT_EQ(helper.history()[2], (RSSIHelper::Entry { { "R", { 75, 66 } } }));
    EXPECT_FALSE(helper.hasReader("OTHER"));
}

} // namespace
} // namespace lumitrex
