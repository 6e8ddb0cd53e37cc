#include "MenuScreensFixture.h"

#include "TOLVEN/home/UserViewController.h"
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
    return Font::named("BrantwickSansApp-Regular", size);
}

class UserScreenTest : public MenuScreensTest {
protected:
    UserScreenTest()
    {
        simulateEmployeeRecord();
        photoPath = savePhoto("kim minsu.png", Color::rgba(0.2, 0.3, 0.6));
    }

    // The address the home screen stores for a saved photo.
    std::string photoAddress(const std::string& host = "") const
    {
        std::string path = photoPath.string();
        return "file://" + host + path.replace(path.find(' '), 1, "%20");
    }

    std::shared_ptr<UserViewController> loadedScreen()
    {
        auto screen = std::dynamic_pointer_cast<UserViewController>(Storyboard::named("Main")->instantiateViewController("UserVC"));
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
    auto screen = std::dynamic_pointer_cast<UserViewController>(driver.topScreen());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->view()->backgroundColor(), Color::white());

    auto photo = screen->userImg.lock();
    ASSERT_TRUE(photo->image());
    EXPECT_EQ(photo->image()->size(), (Size { 60, 60 }));
    EXPECT_EQ(photo->layer().cornerRadius(), 50);
    EXPECT_EQ(photo->layer().borderWidth(), 1);
    EXPECT_EQ(photo->layer().borderColor(), Color::clear());
    EXPECT_TRUE(photo->clipsToBounds());

    struct Text {
        std::weak_ptr<Label> label;
        std::string text;
        double size;
    };
    const Text texts[] = {
        { screen->title_label, "내 정보", 20 }, { screen->userName, "김민수", 16 }, { screen->sabun_label, "사번", 15 },
        { screen->company, "소속", 15 }, { screen->position, "직급", 15 }, { screen->email, "이메일", 15 },
        { screen->sabunText, "20190123", 15 }, { screen->groupText, "운항관리팀", 15 }, { screen->positionText, "대리", 15 },
        { screen->emailText, "kim.minsu@brantwick.com", 15 },
    };
    for (const auto& [label, text, size] : texts) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(label.lock());
        EXPECT_EQ(label.lock()->text(), text);
        EXPECT_EQ(label.lock()->font(), namedFont(size));
    }
    for (const auto& value : { screen->sabunText, screen->groupText, screen->positionText, screen->emailText })
        EXPECT_EQ(value.lock()->textAlignment(), TextAlignment::right);

    auto underline = strips(*screen->userLayout.lock());
    ASSERT_EQ(underline.size(), 1u);
    EXPECT_EQ(underline[0]->frame(), (Rect { 0, 194, 390, 2 }));
    EXPECT_EQ(underline[0]->backgroundColor(), kLineBlack);
    for (const auto& row : { screen->groupLayout, screen->positionLayout, screen->emailLayout }) {
        auto line = strips(*row.lock());
        ASSERT_EQ(line.size(), 1u);
        EXPECT_EQ(line[0]->frame(), (Rect { 0, 0, 390, 1 }));
        EXPECT_EQ(line[0]->backgroundColor(), kLineGray);
    }
    EXPECT_TRUE(strips(*screen->sabunLayout.lock()).empty());

    // Back: a new menu on top, which asks for the notices again.
    settle();
    auto requestsBefore = noticeRequests().size();
    ASSERT_TRUE(tap("user_back"));
    env.runUntilIdle();
    auto newMenu = std::dynamic_pointer_cast<MenuController>(screen->presentedViewController());
    ASSERT_TRUE(newMenu);
    EXPECT_NE(newMenu, menu);
    EXPECT_FALSE(newMenu->isBeingPresented());
    EXPECT_EQ(newMenu->modalTransitionStyle(), ModalTransitionStyle::coverVertical);
    EXPECT_EQ(newMenu->modalPresentationStyle(), ModalPresentationStyle::fullScreen);
    settle();
    EXPECT_EQ(noticeRequests().size(), requestsBefore + 2);
}

TEST_F(UserScreenTest, APhotoThatIsMissingOrNoImageLeavesTheCircleEmptyWithoutAMessage)
{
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
        if (c.fileURL)
            platform::UserDefaults::standard().setString("fileURL", *c.fileURL);
        else
            platform::UserDefaults::standard().removeObject("fileURL");
        console.clear();
        auto screen = loadedScreen();
        EXPECT_EQ(screen->userImg.lock()->image() != nullptr, c.shown);
        EXPECT_EQ(screen->userName.lock()->text(), "김민수");
        EXPECT_TRUE(console.empty());
    }
    // A photo deleted after it was saved.
    platform::UserDefaults::standard().setString("fileURL", photoAddress());
    std::filesystem::remove(photoPath);
    EXPECT_FALSE(loadedScreen()->userImg.lock()->image());
}

} // namespace
