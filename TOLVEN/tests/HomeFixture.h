#pragma once

#include "DevstackFixture.h"
#include "SignInPages.h"

#include "TOLVEN/home/MainController.h"
#include "TOLVEN/signin/APISession.h"
#include "TOLVEN/signin/AppSession.h"
#include "TOLVEN/signin/GatewayConfiguration.h"
#include "TOLVEN/signin/ViewController.h"
#include "TOLVEN/testing/SignInTesting.h"
#include "devstack/gateway/ApiGateway.h"
#include "devstack/identity/IdentityProvider.h"
#include "devstack/server/testing/RunningService.h"
#include "platform/foundation/ThreadWork.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpSession.h"
#include "platform/oidc/ProviderClock.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/testing/UiDriver.h"
#include "platform/web/headless/HeadlessWebAuthenticationSession.h"

#include <fstream>
#include <mutex>

namespace tolven::testing {

inline constexpr const char* kimEmail = "kim.minsu@brantwick.com";
inline constexpr const char* leeEmail = "lee.jiwoo@skyline-air.co.kr";
inline const std::string recordPath = "/etc-tolven-pub/back/hr/employee/login-user-info";
inline const std::string installPath = "/etc-tolven-pub/back/auth/mobileid/confirm-install";
inline const std::string getKeyPath = "/etc-tolven-pub/back/auth/mobileid/get-key";
inline const std::string setKeyPath = "/etc-tolven-pub/back/auth/mobileid/set-key";
inline const std::string photoPath = "/etc-tolven-pub/back/common/file/download";
inline const std::string gatewayRevokePath = "/oauth2/v1/revoketoken";
inline const std::string identityRevokePath = "/oauth2/v1/revoke";
inline constexpr const char* registrationTitle = "로그인 안내";

// The whole application against the devstack's identity provider and
// gateway in virtual time: the user signs in in the headless browser, and
// the application's end of the process is recorded with its virtual moment.
class HomeTest : public DevstackShellTest {
protected:
    HomeTest()
    {
        platform::resetProviderClockForTesting();
        const std::filesystem::path resources(TOLVEN_RESOURCES_FOLDER);
        for (const char* file : { "main_front.nib.json", "main_back.nib.json", "fonts.conf" })
            std::filesystem::copy_file(resources / file, env.bundleFolder() / file);
        std::filesystem::copy(
            resources / "Assets", env.bundleFolder() / "Assets", std::filesystem::copy_options::recursive);
        platform::PlistValue::Dictionary okta { { "issuer", identity.url() },
            { "clientId", devstack::IdentityProvider::defaultClientId },
            { "scopes", "openid profile email offline_access" },
            { "redirectUri", devstack::IdentityProvider::defaultRedirectUri },
            { "logoutRedirectUri", "com.brantwick.tolven:/logout" } };
        std::ofstream(env.bundleFolder() / "Okta.plist") << platform::serializePropertyList(okta);
        env.setInfoValue(GatewayConfiguration::identityHostKey, identity->hostAndPort());
        env.setInfoValue(GatewayConfiguration::gatewayHostKey, gateway->hostAndPort());
        resetSigninSharedState();
        signInAs(kimEmail);
        // Not the first launch: no Bluetooth prompt and no delayed second sign-in.
        defaults().setBool("init", true);
        platform::setConsoleSinkForTesting([this](std::string_view line) {
            std::lock_guard lock(consoleMutex_);
            console.emplace_back(line);
        });
        platform::ui::Application::shared().setTerminationHandler([this](int status) {
            endedWith = status;
            endedAt = env.manualClock().monotonicNow();
            ++ends;
        });
    }

    ~HomeTest() override
    {
        // Answers still on their way land before the services stop.
        env.runUntil([] { return platform::threadWorkOutstanding() == 0; });
        env.runUntilIdle();
        platform::WebAuthenticationSession::setFactory({});
    }

    static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

    void signInAs(const std::string& email)
    {
        platform::WebAuthenticationSession::setFactory(
            countingPages(pages, platform::HeadlessWebAuthenticationSession::factory({ email, "Tolven!2024" })));
    }

    // A sign-in is under way: a browser page is open or a token request is on its way.
    bool signingIn() const { return pages->signingIn(); }

    std::shared_ptr<tolven::ViewController> signInScreen()
    {
        auto windows = platform::ui::Application::shared().windows();
        return windows.empty()
            ? nullptr
            : std::dynamic_pointer_cast<tolven::ViewController>(windows.front()->rootViewController());
    }

    // The newest home screen on the window.
    std::shared_ptr<MainController> home()
    {
        std::shared_ptr<MainController> found;
        for (std::shared_ptr<platform::ui::ViewController> screen = signInScreen(); screen;
             screen = screen->presentedViewController()) {
            if (auto candidate = std::dynamic_pointer_cast<MainController>(screen))
                found = candidate;
        }
        return found;
    }

    // The alert on top once its presentation has completed.
    std::shared_ptr<platform::ui::AlertController> alert()
    {
        auto top = std::dynamic_pointer_cast<platform::ui::AlertController>(driver.topScreen());
        return top && !top->isBeingPresented() ? top : nullptr;
    }

    // Runs until `done` holds, waiting for answers from the services' threads
    // and moving the virtual clock on in between, as presentations take time.
    bool waitUntil(const std::function<bool()>& done) { return env.runWithTimeUntil(done); }

    // Runs until `done` holds without moving the virtual clock.
    bool waitWithoutTime(const std::function<bool()>& done) { return env.runUntil(done); }

    // The view with this accessibility identifier among `screen`'s views, once they are loaded.
    platform::ui::View* viewOn(platform::ui::ViewController& screen, const std::string& identifier)
    {
        return screen.isViewLoaded() ? driver.findIn(*screen.view(), identifier) : nullptr;
    }
    template<typename T> T* shownOn(platform::ui::ViewController& screen, const std::string& identifier)
    {
        return dynamic_cast<T*>(viewOn(screen, identifier));
    }
    std::string textOn(platform::ui::ViewController& screen, const std::string& identifier)
    {
        auto* view = viewOn(screen, identifier);
        return view && view->displayedText() ? *view->displayedText() : std::string();
    }

    bool cardIsSetUp()
    {
        auto screen = home();
        return screen && !textOn(*screen, "profile_name").empty() && !alert();
    }

    // Launches, signs in, registers this phone when asked, and waits for the card.
    void reachCard()
    {
        launch();
        ASSERT_TRUE(waitUntil([&] { return alert() || cardIsSetUp(); }));
        if (alert()) {
            ASSERT_EQ(alert()->title(), registrationTitle);
            ASSERT_TRUE(driver.tapAlertButton("등록"));
        }
        ASSERT_TRUE(waitUntil([&] { return cardIsSetUp(); }));
    }

    bool photoShown()
    {
        auto screen = home();
        auto* photo = screen ? shownOn<platform::ui::ImageView>(*screen, "profile_img") : nullptr;
        return photo && photo->image();
    }

    std::vector<std::string> consoleLines()
    {
        std::lock_guard lock(consoleMutex_);
        return console;
    }
    bool consoleHas(const std::string& line)
    {
        auto lines = consoleLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::size_t consoleCountStartingWith(const std::string& prefix)
    {
        auto lines = consoleLines();
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const auto& line) { return line.starts_with(prefix); }));
    }

    std::size_t gatewayRequests(const std::string& path) { return gateway.requestLog().forPath(path).size(); }
    std::size_t identityRequests(const std::string& path) { return identity.requestLog().forPath(path).size(); }

    platform::ui::UiDriver driver;
    std::shared_ptr<BrowserPages> pages = std::make_shared<BrowserPages>();
    std::optional<int> endedWith;
    platform::MonotonicTime endedAt;
    int ends = 0;

private:
    std::mutex consoleMutex_;
};

} // namespace tolven::testing
