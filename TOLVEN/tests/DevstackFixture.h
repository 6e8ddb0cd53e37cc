#pragma once

#include "ShellFixture.h"

#include "TOLVEN/signin/APISession.h"
#include "TOLVEN/signin/GatewayConfiguration.h"
#include "TOLVEN/signin/TokenManager.h"
#include "TOLVEN/testing/SignInTesting.h"
#include "devstack/gateway/ApiGateway.h"
#include "devstack/identity/IdentityProvider.h"
#include "devstack/server/testing/RunningService.h"
#include "platform/net/HttpSession.h"
#include "platform/oidc/Token.h"
#include "platform/ui/Window.h"
#include "platform/ui/interface/Storyboard.h"
#include "platform/ui/testing/UiDriver.h"

#include <filesystem>
#include <initializer_list>

namespace tolven::testing {

// The devstack's identity provider and API gateway, the gateway on the test's
// virtual clock and trusting the provider's ID tokens.
class DevstackShellTest : public ShellTest {
protected:
    devstack::ApiGatewayOptions gatewayOptions()
    {
        devstack::ApiGatewayOptions options;
        options.now = [this] { return env.manualClock().now(); };
        options.verifyIdToken = devstack::ApiGateway::verifierFor(*identity);
        return options;
    }

    // The employee's credential as the sign-in screen receives it: its ID
    // token signed by the provider now; `tag` marks its other tokens.
    platform::Token signedInToken(std::string id, const std::string& tag)
    {
        auto now = std::chrono::duration_cast<std::chrono::seconds>(env.manualClock().now().time_since_epoch()).count();
        platform::Token token;
        token.id = std::move(id);
        token.tokenType = "Bearer";
        token.accessToken = "AT-okta-" + tag;
        token.refreshToken = "RT-okta-" + tag;
        token.idToken
            = identity->signer().sign(nlohmann::json { { "iss", identity->issuer() }, { "aud", TokenManager::clientID },
                { "email", "kim.minsu@brantwick.com" }, { "iat", now }, { "exp", now + 3600 } });
        return token;
    }

    // Lets every request in flight be answered and its answer land, without moving time.
    void settle()
    {
        auto quiet = [] {
            return apiSession()->requestsInFlight() == 0 && platform::defaultHttpSession().requestsInFlight() == 0;
        };
        do {
            EXPECT_TRUE(env.runUntil(quiet)) << "a request was never answered";
            env.runUntilIdle();
        } while (!quiet());
    }

    devstack::testing::RunningService<devstack::IdentityProvider> identity;
    devstack::testing::RunningService<devstack::ApiGateway> gateway { gatewayOptions() };
};

// A screen of the home screen's class that stands in for it: the screens
// opened over the home screen need only its place.
class StandInHomeController final : public platform::ui::ViewController {
public:
    std::string className() const override { return "MainController"; }
};

// The screens opened over the home screen: "MainVC" on screen in a key window
// (its class the stand-in), the bundle pointing at the devstack.
class OverHomeTest : public DevstackShellTest {
protected:
    // `resources`: the application's resource files the screens load, copied
    // into the test's bundle with the assets.
    explicit OverHomeTest(std::initializer_list<const char*> resources)
    {
        const std::filesystem::path folder(TOLVEN_RESOURCES_FOLDER);
        for (const char* file : resources)
            std::filesystem::copy_file(folder / file, env.bundleFolder() / file);
        std::filesystem::copy(folder / "Assets", env.bundleFolder() / "Assets");
        env.setInfoValue(GatewayConfiguration::gatewayHostKey, gateway->hostAndPort());
        env.setInfoValue(GatewayConfiguration::identityHostKey, identity->hostAndPort());
        resetSigninSharedState();
        platform::ui::ClassRegistry::shared().registerViewController(
            "MainController", [] { return std::make_shared<StandInHomeController>(); });

        home = platform::ui::Storyboard::named("Main")->instantiateViewController("MainVC");
        window = std::make_shared<platform::ui::Window>();
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        env.runUntilIdle();
    }

    ~OverHomeTest() override
    {
        settle();
        window.reset();
        home.reset();
    }

    bool consoleHas(const std::string& line) const
    {
        return std::find(console.begin(), console.end(), line) != console.end();
    }

    platform::ui::UiDriver driver;
    std::shared_ptr<platform::ui::ViewController> home;
    std::shared_ptr<platform::ui::Window> window;
};

} // namespace tolven::testing
