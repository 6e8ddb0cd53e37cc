/*
 * Tests the user screen in two ways. One test opens it by tapping the menu and checks the circular
 * photo, the label texts and fonts, the separator strips, and that Back presents a fresh menu. The
 * other loads the screen straight from the "Main" storyboard under a range of values stored at
 * "fileURL". The fixture constructor saves one photo before each test, and photoAddress turns that
 * photo's path into the address the screen reads. Labels are found by identifier or by their text
 * through fixture helpers.
 */
#include "MenuScreensFixture.h"

#include "TOLVEN/signin/AppSession.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/graphics/Image.h"

#include <fstream>

using namespace tolven;
using namespace tolven::testing;
using namespace platform::ui;

namespace {

Font namedFont(double size)
{
    // Every label on the screen is expected in this one face; only the size differs between
    // captions, name and values.
    return Font::named("BrantwickSansApp-Regular", size);
}

class UserScreenTest : public MenuScreensTest {
protected:
    UserScreenTest()
    {
        simulateEmployeeRecord();
        // photoAddress needs the space in this file name: without one, find returns npos and
        // replace throws std::out_of_range.
        photoPath = savePhoto("kim minsu.png", Color::rgba(0.2, 0.3, 0.6));
    }

    // The address the home screen stores for a saved photo.
    std::string photoAddress(const std::string& host = "") const
    {
        std::string path = photoPath.string();
        return "file://" + host + path.replace(path.find(' '), 1, "%20");
    }

    std::shared_ptr<ViewController> loadedScreen()
    {
        // Instantiating from the storyboard skips the menu, so each call builds a fresh screen
        // that reads whatever "fileURL" holds at that moment.
        auto screen = Storyboard::named("Main")->instantiateViewController("UserVC");
        // Forces the view hierarchy to load so the subviews can be inspected without presenting
        // the screen.
        screen->loadViewIfNeeded();
        return screen;
    }

    std::filesystem::path photoPath;
};

TEST_F(UserScreenTest, ShowsTheSessionAndTheSavedPhotoInACircle)
{
    platform::UserDefaults::standard().setString("fileURL", photoAddress());
    auto menu = openMenu();
    ASSERT_TRUE(tap("menu_user"));
    env.runUntilIdle();
    auto screen = driver.topScreen();
    ASSERT_EQ(driver.topScreenClassName(), "UserViewController");
    EXPECT_EQ(screen->view()->backgroundColor(), Color::white());

    auto* photo = shown<ImageView>("user_photo");
    ASSERT_TRUE(photo && photo->image());
    EXPECT_EQ(photo->image()->size(), (Size { 60, 60 }));
    EXPECT_EQ(photo->layer().cornerRadius(), 50);
    EXPECT_EQ(photo->layer().borderWidth(), 1);
    EXPECT_EQ(photo->layer().borderColor(), Color::clear());
    EXPECT_TRUE(photo->clipsToBounds());

    // The captions by their texts, the values by their places.
    struct Text {
        Label* label;
        std::string text;
        double size;
    };
    const Text texts[] = {
        { labelReading("내 정보"), "내 정보", 20 },
        { shown<Label>("user_name"), "김민수", 16 },
        { labelReading("사번"), "사번", 15 },
        { labelReading("소속"), "소속", 15 },
        { labelReading("직급"), "직급", 15 },
        { labelReading("이메일"), "이메일", 15 },
        { shown<Label>("user_sabun"), "20190123", 15 },
        { shown<Label>("user_group"), "운항관리팀", 15 },
        { shown<Label>("user_position"), "대리", 15 },
        { shown<Label>("user_email"), "kim.minsu@brantwick.com", 15 },
    };
    // SCOPED_TRACE tags any failure with the expected text, since several captions share the size
    // 15.
    for (const auto& [label, text, size] : texts) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), text);
        EXPECT_EQ(label->font(), namedFont(size));
    }
    for (const char* value : { "user_sabun", "user_group", "user_position", "user_email" })
        EXPECT_EQ(shown<Label>(value)->textAlignment(), TextAlignment::right);

    ASSERT_TRUE(driver.find("user_profile"));
    auto underline = strips(*driver.find("user_profile"));
    ASSERT_EQ(underline.size(), 1u);
    // The profile area ends in a single full-width line, 2 points thick, at y 194.
    EXPECT_EQ(underline[0]->frame(), (Rect { 0, 194, 390, 2 }));
    EXPECT_EQ(underline[0]->backgroundColor(), kLineBlack);
    for (const char* row : { "user_group_row", "user_position_row", "user_email_row" }) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(driver.find(row));
        auto line = strips(*driver.find(row));
        ASSERT_EQ(line.size(), 1u);
        EXPECT_EQ(line[0]->frame(), (Rect { 0, 0, 390, 1 }));
        EXPECT_EQ(line[0]->backgroundColor(), kLineGray);
    }
    ASSERT_TRUE(driver.find("user_sabun_row"));
    // The employee-number row is the first row and has no separator, unlike the three rows below
    // it.
    EXPECT_TRUE(strips(*driver.find("user_sabun_row")).empty());

    // Back: a new menu on top, which asks for the notices again.
    settle();
    // Settling first means requests from opening the first menu are already counted, so the
    // expected +2 covers only the new menu.
    auto requestsBefore = noticeRequests().size();
    ASSERT_TRUE(tap("user_back"));
    env.runUntilIdle();
    auto newMenu = screen->presentedViewController();
    ASSERT_TRUE(newMenu && newMenu->className() == "MenuController");
    // Back presents a new MenuController instance rather than returning to the original one.
    EXPECT_NE(newMenu, menu);
    EXPECT_FALSE(newMenu->isBeingPresented());
    EXPECT_EQ(newMenu->modalTransitionStyle(), ModalTransitionStyle::coverVertical);
    EXPECT_EQ(newMenu->modalPresentationStyle(), ModalPresentationStyle::fullScreen);
    settle();
    EXPECT_EQ(noticeRequests().size(), requestsBefore + 2);
}

TEST_F(UserScreenTest, APhotoThatIsMissingOrNoImageLeavesTheCircleEmptyWithoutAMessage)
{
    // A text file with a .png name makes the load fail on its content rather than on a missing
    // file.
    std::ofstream(platform::documentsFolder() / "note.png") << "not an image";
    struct Case {
        const char* name;
        std::optional<std::string> fileURL;
        bool shown;
    };
    const Case cases[] = {
        { "the saved photo", photoAddress(), true },
        { "a file on another host", photoAddress("fileserver"), false },
        { "nothing saved yet", std::nullopt, false },
        { "an empty address", "", false },
        { "not an image", "file://" + (platform::documentsFolder() / "note.png").string(), false },
        { "not a file address", "https://gateway.example/photo.png", false },
        { "no address at all", "kim minsu.png", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets or removes the key before loading, because the screen reads it only while
        // loading.
        if (c.fileURL)
            platform::UserDefaults::standard().setString("fileURL", *c.fileURL);
        else
            platform::UserDefaults::standard().removeObject("fileURL");
        console.clear();
        auto screen = loadedScreen();
        EXPECT_EQ(shownOn<ImageView>(*screen, "user_photo")->image() != nullptr, c.shown);
        EXPECT_EQ(shownOn<Label>(*screen, "user_name")->text(), "김민수");
        EXPECT_TRUE(console.empty());
    }
    // A photo deleted after it was saved.
    platform::UserDefaults::standard().setString("fileURL", photoAddress());
    // The address still points at the old path, so the load must fail quietly on a file that is
    // gone.
    std::filesystem::remove(photoPath);
    auto screen = loadedScreen();
    EXPECT_FALSE(shownOn<ImageView>(*screen, "user_photo")->image());
}

} // namespace
