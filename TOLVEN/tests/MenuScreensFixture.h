#pragma once

#include "DevstackFixture.h"

#include "TOLVEN/home/MenuController.h"
#include "TOLVEN/signin/AppSession.h"
#include "TOLVEN/signin/TokenManager.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/oidc/CredentialStore.h"
#include "platform/ui/graphics/Image.h"

#include <filesystem>

namespace tolven::testing {

inline const std::string kNoticePath = "/etc-tolven-pub/back/hr/notice/list";
inline constexpr const char* kSignedInTokenId = "token-menu-1";

inline const platform::ui::Color kLineGray = platform::ui::Color::rgba(240 / 255.0, 240 / 255.0, 240 / 255.0, 1);
inline const platform::ui::Color kLineBlack = platform::ui::Color::rgba(19 / 255.0, 19 / 255.0, 19 / 255.0, 1);

// The sublayers that are no view's own layer: the border strips.
inline std::vector<std::shared_ptr<platform::ui::Layer>> strips(const platform::ui::View& view)
{
    std::vector<std::shared_ptr<platform::ui::Layer>> found;
    for (const auto& layer : view.layer().sublayers()) {
        if (!layer->owningView())
            found.push_back(layer);
    }
    return found;
}

// The menu's screens over the home screen, the signed-in user's credential
// stored as the sign-in screen stores it.
class MenuScreensTest : public OverHomeTest {
protected:
    MenuScreensTest()
        : OverHomeTest({ "NotiTableViewCell.nib.json" })
    {
        storeSignedInCredential();
    }

    // The credential of the sign-in screen: a token with an ID token the
    // provider signed, stored, and its identifier under "tokenid".
    void storeSignedInCredential()
    {
        platform::CredentialStore::shared().storeCredential(signedInToken(kSignedInTokenId, "menu"));
        platform::UserDefaults::standard().setString("tokenid", kSignedInTokenId);
    }

    // The session's employee fields, as the home screen fills them from the employee record.
    void simulateEmployeeRecord()
    {
        auto& session = AppSession::shared();
        session.name = "김민수";
        session.sabun = "20190123";
        session.department = "운항관리팀";
        session.rank = "대리";
        session.email = "kim.minsu@brantwick.com";
    }

    // A photo of one colour saved in the documents folder, where the home screen saves it.
    std::filesystem::path savePhoto(const std::string& name, platform::ui::Color color)
    {
        std::filesystem::create_directories(platform::documentsFolder());
        auto path = platform::documentsFolder() / name;
        EXPECT_TRUE(platform::ui::Image::filled(color, { 60, 60 }).writePng(path));
        return path;
    }

    // A new menu over the home screen, as the home screen's menu tap opens it.
    // Its presentation is not animated: it is done after one pass of the main queue.
    std::shared_ptr<MenuController> openMenu()
    {
        presentMenuList(*home);
        env.runUntilIdle();
        return std::dynamic_pointer_cast<MenuController>(driver.topScreen());
    }

    bool tap(const std::string& accessibilityIdentifier) { return driver.tap(driver.find(accessibilityIdentifier)); }

    std::vector<devstack::RecordedRequest> noticeRequests() { return gateway.requestLog().forPath(kNoticePath); }
};

} // namespace tolven::testing
