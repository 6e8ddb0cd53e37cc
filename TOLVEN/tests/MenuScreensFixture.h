#pragma once

#include "DevstackFixture.h"

#include "TOLVEN/home/MenuController.h"
#include "TOLVEN/signin/AppSession.h"
#include "TOLVEN/signin/TokenManager.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/oidc/CredentialStore.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/testing/UiDriver.h"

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
    std::shared_ptr<platform::ui::ViewController> openMenu()
    {
        presentMenuList(*home);
        env.runUntilIdle();
        auto menu = driver.topScreen();
        return menu && menu->className() == "MenuController" ? menu : nullptr;
    }

    bool tap(const std::string& accessibilityIdentifier) { return driver.tap(driver.find(accessibilityIdentifier)); }

    // What the screen on top shows, found by identifier or by text.
    template<typename T> T* shown(const std::string& accessibilityIdentifier)
    {
        return dynamic_cast<T*>(driver.find(accessibilityIdentifier));
    }
    platform::ui::Label* labelReading(const std::string& text)
    {
        return dynamic_cast<platform::ui::Label*>(driver.findText(text));
    }
    // The labels with this identifier, top to bottom: a column of a list.
    std::vector<platform::ui::Label*> labels(const std::string& accessibilityIdentifier)
    {
        std::vector<platform::ui::Label*> found;
        for (auto* view : driver.findAll(accessibilityIdentifier))
            found.push_back(dynamic_cast<platform::ui::Label*>(view));
        return found;
    }
    std::vector<std::string> texts(const std::string& accessibilityIdentifier)
    {
        std::vector<std::string> found;
        for (auto* label : labels(accessibilityIdentifier))
            found.push_back(label && label->text() ? *label->text() : std::string());
        return found;
    }
    // The view with this identifier among a screen's own views, shown or not.
    template<typename T> T* shownOn(platform::ui::ViewController& screen, const std::string& accessibilityIdentifier)
    {
        return dynamic_cast<T*>(driver.findIn(*screen.view(), accessibilityIdentifier));
    }

    // The notice list's rows, top to bottom.
    std::vector<platform::ui::View*> noticeRows() { return driver.findAll("notice_row"); }
    bool tapNoticeRow(std::size_t index)
    {
        auto rows = noticeRows();
        return index < rows.size() && driver.tap(rows[index]);
    }

    std::vector<devstack::RecordedRequest> noticeRequests() { return gateway.requestLog().forPath(kNoticePath); }
};

} // namespace tolven::testing
