/*
 * Tests that JSON interface files placed in the test bundle folder decode into typed views,
 * controllers and constraints, and that a damaged file is refused with one console message naming
 * the bad key by its path. Each test writes a file, loads it with Nib::named or Storyboard::named,
 * instantiates it, and checks both the resulting tree and the messages that the UiTest fixture
 * collects in console. A file whose JSON reads but whose values are wrong still loads and fails
 * only when instantiated. A file nested far too deeply is refused by named itself.
 */
#include "platform/ui/View.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/StackView.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/interface/InterfaceDecoder.h"
#include "platform/ui/interface/Nib.h"
#include "platform/ui/interface/Storyboard.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <fstream>

namespace platform::ui {
namespace {

using testing::UiTest;

// Fixture that adds file writing and a builder for deeply nested view JSON on top of the shared UI
// test setup.
class InterfaceFileTest : public UiTest {
protected:
    void writeFile(const std::string& name, const std::string& contents)
    {
        // The file goes under bundleFolder so that Nib::named("Damaged") finds "Damaged.nib.json".
        // The temporary stream is closed at the end of the statement, so the contents are on disk
        // before the file is read.
        std::ofstream(env.bundleFolder() / name) << contents;
    }

    // `levels` views, each the only subview of the one before.
    static std::string nestedViews(int levels)
    {
        // For example, nestedViews(3) gives {"objects": [{"subviews": [{"subviews": [{}]}]}]}, in
        // which the empty object sits at depth 3. A levels value of 1 or less gives a single
        // top-level view.
        std::string json = R"({"objects": [)";
        for (int level = 1; level < levels; ++level)
            json += R"({"subviews": [)";
        json += "{}";
        for (int level = 1; level < levels; ++level)
            json += "]}";
        return json + "]}";
    }
};

TEST_F(InterfaceFileTest, AValueOfTheWrongTypeOrOutOfRangeIsADamagedFileNamingItsKey)
{
    struct Case {
        const char* json;
        const char* complaint;
    };
    // Each entry damages exactly one key: wrong types, numbers out of range or not whole (a 1e300
    // font size, a 3e9 tag outside 32-bit range, a 1.5 tag), wrong element types inside arrays,
    // and bad keys outside objects, in constraints and ownerOutlets. A frame that holds 1e308
    // draws the same message as an array of the wrong shape.
    const Case cases[] = {
        { R"({"objects": [{"layoutMargins": ["a", 1, 2, 3]}]})",
            "objects[0].layoutMargins must be an array of 4 numbers" },
        { R"({"objects": [{"class": "Label", "font": {"size": "big"}}]})", "objects[0].font.size must be a number" },
        { R"({"objects": [{"class": "Label", "font": {"size": 1e300}}]})",
            "objects[0].font.size must lie between 0 and 1000" },
        { R"({"objects": [{"class": "Label", "numberOfLines": 1e10}]})", "objects[0].numberOfLines must lie between" },
        { R"({"objects": [{"class": "StackView", "axis": 1}]})", "objects[0].axis must be text" },
        { R"({"objects": [{"tag": 3e9}]})", "objects[0].tag must lie between -2147483648 and 2147483647" },
        { R"({"objects": [{"tag": 1.5}]})", "objects[0].tag must be a whole number" },
        { R"({"objects": [{"huggingH": 1001}]})", "objects[0].huggingH must lie between 0 and 1000" },
        { R"({"objects": [{"frame": [0, 0, 1e308, 10]}]})", "objects[0].frame must be an array of 4 numbers" },
        { R"({"objects": [{"hidden": "yes"}]})", "objects[0].hidden must be true or false" },
        { R"({"objects": [{"autoresizingMask": ["flexibleWidth", 2]}]})",
            "objects[0].autoresizingMask must be an array of text" },
        { R"({"objects": [{"backgroundColor": 7}]})", "objects[0].backgroundColor must be text" },
        { R"({"objects": [{"subviews": [{}, 3]}]})", "objects[0].subviews[1] must be an object" },
        { R"({"objects": [{"id": "a", "outlets": {"label": 4}}]})", "objects[0].outlets.label must be text" },
        { R"({"objects": [{"id": "a"}], "constraints": [{"first": "a.width", "constant": 10, "priority": 5000}]})",
            "constraints[0].priority must lie between 1 and 1000" },
        { R"({"objects": [{"id": "a"}], "constraints": [{"first": 3}]})", "constraints[0].first must be text" },
        { R"({"objects": [], "ownerOutlets": []})", "ownerOutlets must be an object" },
    };
    // One owner serves every case, since a refused file connects nothing to it.
    ViewController owner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        writeFile("Damaged.nib.json", c.json);
        // The console is cleared for each case, so the count of one below checks only this file's
        // message.
        console.clear();
        auto nib = Nib::named("Damaged");
        // The JSON itself parses, so the file loads. The damage is found only when it is
        // instantiated.
        ASSERT_TRUE(nib);
        // A damaged file gives no views at all, not a partial tree.
        EXPECT_TRUE(nib->instantiate({ &owner, nullptr }).empty());
        ASSERT_EQ(console.size(), 1u);
        // rfind with start 0 can match only at position 0, so this checks that the message begins
        // with the prefix.
        EXPECT_EQ(console[0].rfind("NIB 'Damaged' is damaged: ", 0), 0u) << console[0];
        EXPECT_NE(console[0].find(c.complaint), std::string::npos) << console[0];
    }
}

TEST_F(InterfaceFileTest, EachClassReadsItsOwnKeysAndThoseOfItsBases)
{
    // A stack holding three subviews of different classes, each setting keys of its own class
    // (axis, text, title, pagingEnabled) along with keys of its bases (tag, frame,
    // accessibilityIdentifier, alpha).
    writeFile("Keys.nib.json",
        R"({"objects": [{"class": "StackView", "id": "stack", "axis": "vertical", "tag": 4, "subviews": [
        {"class": "Label", "id": "label", "frame": [1, 2, 30, 40], "text": "사원증", "numberOfLines": 2},
        {"class": "Button", "id": "button", "accessibilityIdentifier": "pay", "title": "Pay"},
        {"class": "TextView", "id": "body", "alpha": 0.5, "pagingEnabled": true, "text": "Body"}]}],
        "constraints": [{"first": "label.top", "second": "body.content.top"}, {"first": "label.left", "second": "stack.content.left"}]})");
    auto views = Nib::named("Keys")->instantiate();
    ASSERT_EQ(views.size(), 1u);
    auto* stack = dynamic_cast<StackView*>(views[0].get());
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->axis(), LayoutAxis::vertical);
    EXPECT_EQ(stack->tag(), 4);
    // Subviews listed under a StackView become its arranged subviews, in file order.
    ASSERT_EQ(stack->arrangedSubviews().size(), 3u) << "a stack arranges the subviews it is given";
    auto* label = dynamic_cast<Label*>(stack->arrangedSubviews()[0].get());
    auto* button = dynamic_cast<Button*>(stack->arrangedSubviews()[1].get());
    auto* body = dynamic_cast<TextView*>(stack->arrangedSubviews()[2].get());
    ASSERT_TRUE(label && button && body);
    EXPECT_EQ(label->frame(), (Rect { 1, 2, 30, 40 }));
    EXPECT_EQ(label->text(), "사원증");
    EXPECT_EQ(label->numberOfLines(), 2);
    EXPECT_EQ(button->accessibilityIdentifier(), "pay");
    // A title given in the file is the title for the normal control state.
    EXPECT_EQ(button->title(controlStateNormal), "Pay");
    EXPECT_EQ(body->alpha(), 0.5);
    EXPECT_TRUE(body->isPagingEnabled());
    EXPECT_EQ(body->text(), "Body");
    // Only a scroll view has a content guide.
    EXPECT_EQ(console,
        (std::vector<std::string> {
            "Constraint with an unknown second item in interface file Keys.nib: stack.content.left" }));
}

TEST_F(InterfaceFileTest, SubviewsNestDeepEnoughForAnyScreenAndNoDeeper)
{
    // Exactly maxViewNesting levels loads with no message.
    writeFile("Deepest.nib.json", nestedViews(InterfaceDecoder::maxViewNesting));
    auto views = Nib::named("Deepest")->instantiate();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_TRUE(console.empty());

    // One level more still reads as a file, but instantiate refuses it. The expected text assumes
    // a limit of 64.
    writeFile("TooDeep.nib.json", nestedViews(InterfaceDecoder::maxViewNesting + 1));
    EXPECT_TRUE(Nib::named("TooDeep")->instantiate().empty());
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find("nests views deeper than 64 levels"), std::string::npos) << console[0];

    // Far deeper files are refused as they are read, before any view is made.
    writeFile("Abyss.nib.json", nestedViews(10000));
    // Ten thousand levels make named itself return nullptr, and the message calls the file invalid
    // rather than damaged.
    EXPECT_EQ(Nib::named("Abyss"), nullptr);
    EXPECT_EQ(console.back(), "NIB 'Abyss' is not a valid interface file");
}

TEST_F(InterfaceFileTest, ADamagedSceneGivesNoScreenAndADamagedViewAnEmptyOne)
{
    // Three scenes, each damaged in a different place: a view key, the class, and the identifier.
    writeFile("Scenes.storyboard.json", R"({"initialViewController": "Broken", "scenes": [
        {"identifier": "Broken", "class": "ViewController", "view": {"subviews": [{"class": "Label", "text": 5}]}},
        {"identifier": "NumberedClass", "class": 12},
        {"identifier": 7}
    ]})");
    auto storyboard = Storyboard::named("Scenes");
    ASSERT_TRUE(storyboard);

    // A bad key inside a scene's view still yields the controller, but with an empty view.
    auto broken = storyboard->instantiateInitialViewController();
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->view()->subviews().empty());
    EXPECT_EQ(console.back(), "Storyboard 'Scenes' is damaged: scenes[0].view.subviews[0].text must be text");

    // A scene whose class is not text gives no controller.
    EXPECT_EQ(storyboard->instantiateViewController("NumberedClass"), nullptr);
    EXPECT_EQ(console.back(), "Storyboard 'Scenes' is damaged: scenes[1].class must be text");
    // Asking for a name that no scene has still reaches scenes[2], and its numeric identifier is
    // reported.
    EXPECT_EQ(storyboard->instantiateViewController("Other"), nullptr);
    EXPECT_EQ(console.back(), "Storyboard 'Scenes' is damaged: scenes[2].identifier must be text");

    // An initialViewController that is not text means there is no start screen to make.
    writeFile("NoStart.storyboard.json", R"({"initialViewController": ["Broken"], "scenes": []})");
    EXPECT_EQ(Storyboard::named("NoStart")->instantiateInitialViewController(), nullptr);
    EXPECT_EQ(console.back(), "Storyboard 'NoStart' is damaged: initialViewController must be text");
}

} // namespace
} // namespace platform::ui
