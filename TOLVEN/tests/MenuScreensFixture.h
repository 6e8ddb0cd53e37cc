#pragma once

#include "ShellFixture.h"

#include "TOLVEN/home/MenuController.h"
#include "TOLVEN/signin/APISession.h"
#include "TOLVEN/signin/AppSession.h"
#include "TOLVEN/signin/GatewayConfiguration.h"
#include "TOLVEN/signin/TokenManager.h"
#include "TOLVEN/testing/SignInTesting.h"
#include "devstack/gateway/ApiGateway.h"
#include "devstack/identity/IdentityProvider.h"
#include "devstack/server/testing/RunningService.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/oidc/CredentialStore.h"
#include "platform/ui/Window.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/interface/Storyboard.h"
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

// The home screen as far as the menu needs it: a screen of its own class.
class StubMainController final : public platform::ui::ViewController {
public:
    std::string className() const override { return "MainController"; }
};

// The home screen "MainVC" on screen in a key window, the signed-in user's
// credential stored as the sign-in screen stores it, and the devstack's
// identity provider and gateway (on the test's virtual clock) behind the
// application's shared session.
class MenuScreensTest : public ShellTest {
protected:
    MenuScreensTest()
    {
        const std::filesystem::path resources(TOLVEN_RESOURCES_FOLDER);
        std::filesystem::copy_file(resources / "NotiTableViewCell.nib.json", env.bundleFolder() / "NotiTableViewCell.nib.json");
        std::filesystem::copy(resources / "Assets", env.bundleFolder() / "Assets");
        env.setInfoValue(GatewayConfiguration::gatewayHostKey, gateway->hostAndPort());
        env.setInfoValue(GatewayConfiguration::identityHostKey, identity->hostAndPort());
        resetSigninSharedState();
        platform::ui::ClassRegistry::shared().registerViewController("MainController", [] { return std::make_shared<StubMainController>(); });
        storeSignedInCredential();

        home = platform::ui::Storyboard::named("Main")->instantiateViewController("MainVC");
        window = std::make_shared<platform::ui::Window>();
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        env.runUntilIdle();
    }

    ~MenuScreensTest() override
    {
        settle();
        window.reset();
        home.reset();
    }

    devstack::ApiGatewayOptions gatewayOptions()
    {
        devstack::ApiGatewayOptions options;
        options.now = [this] { return env.manualClock().now(); };
        options.verifyIdToken = devstack::ApiGateway::verifierFor(*identity);
        return options;
    }

    // The credential of the sign-in screen: a token with an ID token the
    // provider signed, stored, and its identifier under "tokenid".
    void storeSignedInCredential()
    {
        auto now = std::chrono::duration_cast<std::chrono::seconds>(env.manualClock().now().time_since_epoch()).count();
        platform::Token token;
        token.id = kSignedInTokenId;
        token.tokenType = "Bearer";
        token.accessToken = "AT-okta-menu";
        token.refreshToken = "RT-okta-menu";
        token.idToken = identity->signer().sign(nlohmann::json { { "iss", identity->issuer() }, { "aud", TokenManager::clientID },
            { "email", "kim.minsu@brantwick.com" }, { "iat", now }, { "exp", now + 3600 } });
        platform::CredentialStore::shared().storeCredential(token);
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

    // Lets every request in flight be answered and its answer land.
    void settle()
    {
        auto quiet = [] { return apiSession()->requestsInFlight() == 0 && platform::defaultHttpSession().requestsInFlight() == 0; };
        do {
            EXPECT_TRUE(env.runUntil(quiet)) << "a request was never answered";
            env.runUntilIdle();
        } while (!quiet());
    }

    bool tap(const std::string& accessibilityIdentifier) { return driver.tap(driver.find(accessibilityIdentifier)); }

    std::vector<devstack::RecordedRequest> noticeRequests() { return gateway.requestLog().forPath(kNoticePath); }

    bool consoleHas(const std::string& line) const { return std::find(console.begin(), console.end(), line) != console.end(); }

    devstack::testing::RunningService<devstack::IdentityProvider> identity;
    devstack::testing::RunningService<devstack::ApiGateway> gateway { gatewayOptions() };
    platform::ui::UiDriver driver;
    std::shared_ptr<platform::ui::ViewController> home;
    std::shared_ptr<platform::ui::Window> window;
};

} // namespace tolven::testing
