/*
 * Checks how the main bundle reads Info.plist values, identity and localized string tables from
 * the folder that TestEnvironment prepares, and how it reports unreadable files through the
 * console sink. Also covers delivery and removal in the default NotificationCenter, and line
 * capture in the console. Each bundle test builds a fresh environment, so the bundle folder starts
 * with only the two keys that the environment writes.
 */
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/testing/DamagedPropertyLists.h"
#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/testing/Seams.h"

#include <gtest/gtest.h>

using platform::Bundle;
using platform::PlistValue;

TEST(Bundle, InfoValuesOfAnyTypeAndIdentity)
{
    platform::TestEnvironment env;
    // Keys may contain spaces, and values keep their plist type: a boolean comes back as a
    // boolean, not as a string.
    env.setInfoValue("MobileCard Background Mode Activate", PlistValue(true));
    env.setInfoValue("Mobile Card Key", PlistValue("abc="));
    auto& bundle = Bundle::main();
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("MobileCard Background Mode Activate"), PlistValue(true));
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("Mobile Card Key"), PlistValue("abc="));
    // An absent key gives an empty result, not a default value.
    EXPECT_FALSE(bundle.objectForInfoDictionaryKey("absent"));
    EXPECT_EQ(bundle.bundleIdentifier(), "com.brantwick.tolven.tests");
    EXPECT_EQ(bundle.shortVersionString(), "1.0.0");
}

TEST(Bundle, LocalizedStringsFallBackAndFollowTableChanges)
{
    platform::TestEnvironment env;
    auto& bundle = Bundle::main();
    // With no table file at all, the key itself comes back.
    EXPECT_EQ(bundle.localizedString("This is a temporary state."), "This is a temporary state.");
    EXPECT_EQ(bundle.localizedString("key", "default"), "default");
    // The table is written after the bundle has already answered once, and the next lookup sees
    // the new file.
    env.setLocalizedString("This is a temporary state.", "일시적인 상태입니다.");
    EXPECT_EQ(bundle.localizedString("This is a temporary state."), "일시적인 상태입니다.");
}

TEST(Bundle, TablesInTheClassicTextFormApply)
{
    platform::TestEnvironment env;
    // UTF-16 little-endian with a byte-order mark, as translation tools write it.
    std::u16string text = u"/* Card */\n\"This is a temporary state.\" = \"\uc77c\uc2dc\\U2019\";\n";
    // The byte-order mark FF FE comes first, and the loop then writes each code unit low byte
    // first.
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    ASSERT_TRUE(platform::writeFileAtomically(env.bundleFolder() / "Errors.strings", bytes));
    // The third argument names the table, so the lookup reads Errors.strings; the empty second
    // argument stands for no default value.
    EXPECT_EQ(Bundle::main().localizedString("This is a temporary state.", {}, "Errors"), "일시\u2019");
}

TEST(Bundle, UnreadableFilesGiveAbsentValuesAndOneConsoleLineEach)
{
    platform::TestEnvironment env;
    std::vector<std::string> lines;
    // The lambda captures `lines` by reference, so the sink is reset before the test returns.
    platform::setConsoleSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });
    env.setLocalizedString("key", "translation");
    auto& bundle = Bundle::main();
    auto info = env.bundleFolder() / "Info.plist";
    auto table = env.bundleFolder() / "Localizable.strings";

    // Each damaged sample overwrites Info.plist in turn; `lines` is cleared for each one, so the
    // check is exactly one console line per unreadable file.
    for (const auto& sample : platform::testing::damagedPropertyLists()) {
        SCOPED_TRACE(sample.name);
        lines.clear();
        ASSERT_TRUE(platform::writeFileAtomically(info, sample.bytes));
        EXPECT_FALSE(bundle.objectForInfoDictionaryKey("k"));
        // An unreadable Info.plist yields an empty identifier, not an error.
        EXPECT_EQ(bundle.bundleIdentifier(), "");
        EXPECT_EQ(lines, std::vector<std::string>({ "Bundle: Info.plist could not be read: not a property list" }));
    }

    lines.clear();
    // Two lookups follow, yet the expectation below holds a single line, so one unreadable table
    // is reported once across both lookups.
    ASSERT_TRUE(platform::writeFileAtomically(table, "\"key\" = \"unterminated;"));
    EXPECT_EQ(bundle.localizedString("key"), "key");
    EXPECT_EQ(bundle.localizedString("key", "fallback"), "fallback");
    platform::setConsoleSinkForTesting(nullptr);
    EXPECT_EQ(lines,
        std::vector<std::string>({ "Bundle: Localizable.strings could not be read: line 1: unterminated string" }));
}

TEST(Bundle, ResourcesStayInsideTheBundle)
{
    platform::TestEnvironment env;
    EXPECT_TRUE(Bundle::main().pathForResource("Info", "plist"));
    // The name resolves to the environment's data folder, which exists next to the bundle folder,
    // yet it is refused because it lies outside the bundle.
    EXPECT_FALSE(Bundle::main().pathForResource("../data", ""));
    EXPECT_FALSE(Bundle::main().pathForResource("missing", "png"));
}

// Uses the process-wide default center with no environment, so it removes its remaining observers
// at the end; they capture this test's locals by reference.
TEST(NotificationCenter, DeliversByNameInOrderAndStopsAfterRemoval)
{
    auto& center = platform::NotificationCenter::defaultCenter();
    std::vector<std::string> seen;
    auto first
        = center.addObserver("payCallbackReceived", [&](const platform::Notification&) { seen.push_back("first"); });
    // Set before the observer is added because the lambda reads `second` by reference when it
    // runs, after addObserver has returned the token.
    platform::NotificationCenter::Token second = 0;
    second = center.addObserver("payCallbackReceived", [&](const platform::Notification&) {
        seen.push_back("second");
        // Removing itself during delivery stops the second observer on the next post only; the
        // "other" observer never fires, since no post uses its name.
        center.removeObserver(second);
    });
    auto other = center.addObserver("other", [&](const platform::Notification&) { seen.push_back("other"); });

    center.post({ "payCallbackReceived", {} });
    center.post({ "payCallbackReceived", {} });
    EXPECT_EQ(seen, std::vector<std::string>({ "first", "second", "first" }));
    center.removeObserver(first);
    center.removeObserver(other);
}

TEST(Console, CapturesLinesForTests)
{
    std::vector<std::string> lines;
    platform::setConsoleSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });
    // The text goes out verbatim: the braces are not treated as a format and the newline stays
    // inside one captured line.
    platform::console("checkGetLogin raw:\n{}");
    platform::setConsoleSinkForTesting(nullptr);
    EXPECT_EQ(lines, std::vector<std::string>({ "checkGetLogin raw:\n{}" }));
}
