/*
 * Runs the whole application against the devstack's identity provider and checks the sign-in
 * screen's roads: the first launch's browser sign-in, later launches with a stored token or a
 * refresh token, forced re-authentication with logout, failures shown as alerts, and the Bluetooth
 * permission prompt. SignInTest writes the provider configuration into the bundle, resets the
 * shared session and provider clock, and wraps each page factory in countingPages so signingIn can
 * tell when a page is open or a token request is in flight. Small page doubles stand for a logout
 * page closed at once and a sign-in page the test holds back.
 */
#include "ShellFixture.h"
#include "SignInPages.h"

#include "TOLVEN/signin/AppSession.h"
#include "TOLVEN/signin/ViewController.h"
#include "devstack/identity/IdentityProvider.h"
#include "devstack/server/testing/RunningService.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpSession.h"
#include "platform/oidc/CredentialStore.h"
#include "platform/oidc/ProviderClock.h"
#include "platform/testing/Seams.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/interface/Storyboard.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/security/FileKeychain.h"
#include "platform/security/Keychain.h"
#include "platform/web/headless/HeadlessWebAuthenticationSession.h"

#include <fstream>

using namespace tolven;
using namespace tolven::testing;
using platform::ui::Application;
using UiViewController = platform::ui::ViewController;

namespace {

// The home screen as far as these tests need it: it gives the access card its
// data and starts it, as the real one does once the employee record is in.
class MainController final : public UiViewController {
public:
    // The name homeShown compares against to tell the home screen from an alert.
    std::string className() const override { return "MainController"; }
    void viewDidLoad() override
    {
        auto& card = lumitrex::MobileCard::sharedInstance();
        card.setData(kCardNumber, kCardNumber);
        // Started only when not advertising already, so loading the home screen again does not
        // start the card a second time.
        if (!card.isAdvertising())
            card.startAdvertising();
    }
};

constexpr const char* kEmployee = "kim.minsu@brantwick.com";

// The whole application against the devstack's identity provider, with a
// headless browser that signs the chosen user in.
class SignInTest : public ShellTest {
protected:
    SignInTest()
    {
        // Reset here and again in the destructor, so provider time a previous test moved does not
        // carry over.
        platform::resetProviderClockForTesting();
        platform::ui::ClassRegistry::shared().registerViewController(
            "MainController", [] { return std::make_shared<MainController>(); });
        // By default every browser page signs the standard employee in with the default password.
        signInAs(kEmployee);
        platform::PlistValue::Dictionary okta { { "issuer", provider.url() },
            { "clientId", devstack::IdentityProvider::defaultClientId },
            { "scopes", "openid profile email offline_access" },
            { "redirectUri", devstack::IdentityProvider::defaultRedirectUri },
            { "logoutRedirectUri", "com.brantwick.tolven:/logout" } };
        // Serialized as a property list into the bundle folder, with the issuer set to the running
        // provider's address.
        std::ofstream(env.bundleFolder() / "Okta.plist") << platform::serializePropertyList(okta);
        env.setInfoValue("TolvenIdentityHost", provider.url().substr(std::string("https://").size()));
        // Replaces the process-wide session with a default one, so an email or access token from
        // an earlier test is not seen.
        AppSession::shared() = AppSession();
    }
    ~SignInTest() override
    {
        // Cleared because the installed factory captures this fixture's page counter, which later
        // tests must not reach.
        platform::WebAuthenticationSession::setFactory({});
        platform::resetProviderClockForTesting();
    }

    void signInAs(const std::string& username, const std::string& password = "Tolven!2024")
    {
        usePages(platform::HeadlessWebAuthenticationSession::factory({ username, password }));
    }

    // The browser pages come from `factory`, counted.
    void usePages(platform::WebAuthenticationSession::Factory factory)
    {
        // An empty factory is installed as null rather than wrapped, so after usePages({}) no
        // browser page can be made at all.
        platform::WebAuthenticationSession::setFactory(factory ? countingPages(pages, std::move(factory)) : nullptr);
    }

    // A sign-in is under way: a browser page is open or a token request is on its way.
    bool signingIn() const { return pages->signingIn(); }

    // The tokens the screen took, as stored.
    std::vector<std::string> storedTokens()
    {
        // Three entries in order: the session's access token, the stored refresh token, and the id
        // token of the credential that the stored token id names. Any that is missing becomes an
        // empty string.
        std::vector<std::string> tokens { AppSession::shared().accessToken,
            platform::UserDefaults::standard().stringForKey("refreshToken").value_or("") };
        auto id = platform::UserDefaults::standard().stringForKey("tokenid");
        auto credential = id ? platform::CredentialStore::shared().findCredentialById(*id) : nullptr;
        tokens.push_back(credential ? credential->token().idToken.value_or("") : "");
        return tokens;
    }

    std::shared_ptr<tolven::ViewController> signInScreen()
    {
        auto window = Application::shared().windows();
        // The sign-in screen is the first window's root; anything else there, or no window, gives
        // null.
        return window.empty() ? nullptr
                              : std::dynamic_pointer_cast<tolven::ViewController>(window.front()->rootViewController());
    }

    std::shared_ptr<UiViewController> presented()
    {
        return signInScreen() ? signInScreen()->presentedViewController() : nullptr;
    }
    bool homeShown() { return presented() && presented()->className() == "MainController"; }
    std::shared_ptr<platform::ui::AlertController> alert()
    {
        return std::dynamic_pointer_cast<platform::ui::AlertController>(presented());
    }

    // Waits for the provider's answers, which come from its own threads, and
    // moves the virtual clock on in between, since presenting takes time.
    bool runUntil(const std::function<bool()>& done)
    {
        // At most 400 rounds of waiting 50 ms and then moving the clock 50 ms, so it gives up
        // after 400 × 50 ms = 20 s of virtual time.
        for (int step = 0; step < 400; ++step) {
            if (env.runUntil(done, 50ms))
                return true;
            env.fastForwardBy(50ms);
        }
        return false;
    }

    // Runs until the sign-in screen has settled on the home screen or an alert.
    bool settle()
    {
        // Settled means the screen exists, no page is open and no token request is in flight, and
        // what it presents has finished being presented.
        return runUntil(
            [this] { return signInScreen() && !signingIn() && presented() && !presented()->isBeingPresented(); });
    }

    // Counts the provider's logged requests to a path, across the whole test.
    std::size_t requests(const char* path) { return provider.requestLog().forPath(path).size(); }

    devstack::testing::RunningService<devstack::IdentityProvider> provider;
    std::shared_ptr<BrowserPages> pages = std::make_shared<BrowserPages>();
};

// The exact console line, separators and newlines included, that the screen logs when it asks for
// the Bluetooth permission; count compares whole lines.
constexpr const char* kBluetoothPrompt
    = "\n===============================\n[ViewController] 블루투스 권한 요청\n===============================\n";

} // namespace

TEST_F(SignInTest, FirstLaunchSignsInInTheBrowserAndTheCardRunsWithTheActiveScene)
{
    launch();
    ASSERT_TRUE(signInScreen());
    // The first launch sets the "init" flag; later tests set it themselves to skip the
    // first-launch road.
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey("init"));
    EXPECT_EQ(count(kBluetoothPrompt), 1u);

    ASSERT_TRUE(settle());
    ASSERT_TRUE(homeShown());
    EXPECT_EQ(presented()->modalPresentationStyle(), platform::ui::ModalPresentationStyle::fullScreen);
    EXPECT_EQ(presented()->modalTransitionStyle(), platform::ui::ModalTransitionStyle::partialCurl);
    EXPECT_EQ(AppSession::shared().email, kEmployee);
    EXPECT_FALSE(AppSession::shared().accessToken.empty());
    EXPECT_TRUE(platform::UserDefaults::standard().stringForKey("tokenid"));
    EXPECT_TRUE(platform::UserDefaults::standard().stringForKey("refreshToken"));
    auto tokens = storedTokens();
    // Every stored token must be present, and no console line may contain any of them.
    for (const auto& token : tokens)
        ASSERT_FALSE(token.empty());
    for (const auto& token : tokens) {
        for (const auto& line : console)
            EXPECT_EQ(line.find(token), std::string::npos) << "a token on the console";
    }

    // Once signed in, the card follows the scene: it advertises while active and stops on
    // resigning.
    env.fastForwardBy(300ms);
    EXPECT_TRUE(phoneAdvertises());
    Application::shared().resignActive();
    env.fastForwardBy(300ms);
    EXPECT_FALSE(phoneAdvertises());
    Application::shared().becomeActive();
    env.fastForwardBy(300ms);
    EXPECT_TRUE(phoneAdvertises());
}

TEST_F(SignInTest, LaterLaunchesTakeTheStoredTokenOrTheRefreshToken)
{
    launch();
    ASSERT_TRUE(settle() && homeShown());
    // Token requests so far, so that later launches can be checked against this count.
    auto tokenRequests = requests("/oauth2/v1/token");
    auto refresh = *platform::UserDefaults::standard().stringForKey("refreshToken");

    // A valid stored token: the home screen at once, without a request.
    platform::ui::resetApplicationForTesting();
    launch();
    ASSERT_TRUE(settle() && homeShown());
    EXPECT_EQ(requests("/oauth2/v1/token"), tokenRequests);
    EXPECT_EQ(count(kBluetoothPrompt), 1u) << "the permission is asked on the first launch only";

    // No stored credential: the refresh token brings a new one.
    auto& store = platform::CredentialStore::shared();
    // Deletes the credential that the stored id names, then writes back the refresh token noted
    // earlier, so this launch must take the refresh road.
    store.deleteCredential(*store.findCredentialById(*platform::UserDefaults::standard().stringForKey("tokenid")));
    platform::UserDefaults::standard().setString("refreshToken", refresh);
    platform::ui::resetApplicationForTesting();
    launch();
    ASSERT_TRUE(settle() && homeShown());
    EXPECT_EQ(requests("/oauth2/v1/token"), tokenRequests + 1);
    // The latest token request is a refresh grant, not a code exchange.
    EXPECT_EQ(provider.requestLog().forPath("/oauth2/v1/token").back().param("grant_type"), "refresh_token");
    // The browser was opened only on the first launch; both later launches did without it.
    EXPECT_EQ(requests("/oauth2/v1/authorize"), 1u);
}

TEST_F(SignInTest, AFailedRefreshTokenShowsTheErrorAndFallsBackToTheBrowser)
{
    platform::UserDefaults::standard().setBool("init", true);
    // "init" skips the first-launch road, and the provider does not accept this refresh token.
    platform::UserDefaults::standard().setString("refreshToken", "not-a-refresh-token");
    launch();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(std::any_of(
        console.begin(), console.end(), [](const std::string& l) { return l.starts_with("signInWith error: "); }));
    // The alert came first and holds the screen; the browser sign-in ran behind it.
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "로그인 실패");
    // After the alert, the browser road still finishes with one authorize request and stores a
    // token id.
    EXPECT_TRUE(runUntil([&] { return requests("/oauth2/v1/authorize") == 1 && !signingIn(); }));
    EXPECT_TRUE(platform::UserDefaults::standard().stringForKey("tokenid"));
}

TEST_F(SignInTest, AUserNotAssignedToTheApplicationIsToldSo)
{
    platform::UserDefaults::standard().setBool("init", true);
    // The provider refuses this user for the application, so the browser road ends in the
    // not-assigned alert.
    signInAs("park.unassigned@brantwick.com");
    launch();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "로그인 불가");
    EXPECT_EQ(alert()->message(),
        "이 계정은 현재 앱 사용 권한(Okta Assignment)이 없습니다.\n관리자에게 앱 할당(또는 Everyone 그룹 할당)을 "
        "요청해주세요.");
    EXPECT_TRUE(std::any_of(
        console.begin(), console.end(), [](const std::string& l) { return l.starts_with("signIn error: "); }));
}

TEST_F(SignInTest, ForcedReauthenticationLogsOutForgetsTheCredentialAndSignsInAgain)
{
    launch();
    ASSERT_TRUE(settle() && homeShown());
    auto oldTokenId = *platform::UserDefaults::standard().stringForKey("tokenid");

    // A fresh sign-in screen from the storyboard; it must be told to re-authenticate before it is
    // presented.
    auto again = std::static_pointer_cast<tolven::ViewController>(
        signInScreen()->storyboard()->instantiateViewController("ViewVC"));
    again->requireReauthentication();
    presented()->present(again, false);
    ASSERT_TRUE(runUntil([&] {
        return again->presentedViewController() && !signingIn()
            && !again->presentedViewController()->isBeingPresented();
    }));
    // Exactly one logout request, which carries an id token hint because a stored credential
    // existed.
    ASSERT_EQ(requests("/oauth2/v1/logout"), 1u);
    auto logout = provider.requestLog().forPath("/oauth2/v1/logout")[0];
    EXPECT_TRUE(logout.param("id_token_hint"));
    EXPECT_EQ(logout.param("post_logout_redirect_uri"), "localhost:/logout");
    // The old credential is deleted and a new token id replaces it.
    EXPECT_FALSE(platform::CredentialStore::shared().findCredentialById(oldTokenId));
    EXPECT_NE(platform::UserDefaults::standard().stringForKey("tokenid"), oldTokenId);
    EXPECT_EQ(again->presentedViewController()->className(), "MainController");

    // Once: appearing again takes the new credential.
    again->presentedViewController()->dismiss(false);
    ASSERT_TRUE(runUntil(
        [&] { return again->presentedViewController() && !again->presentedViewController()->isBeingPresented(); }));
    EXPECT_EQ(requests("/oauth2/v1/logout"), 1u);
    EXPECT_EQ(again->presentedViewController()->className(), "MainController");
}

TEST_F(SignInTest, ForcedReauthenticationWithoutAStoredCredentialLeavesTheHintOut)
{
    launch();
    ASSERT_TRUE(settle() && homeShown());
    auto& store = platform::CredentialStore::shared();
    store.deleteCredential(*store.findCredentialById(*platform::UserDefaults::standard().stringForKey("tokenid")));
    // A token id that names no credential, so logout has no id token to send as a hint.
    platform::UserDefaults::standard().setString("tokenid", "no-such-token");

    auto again = std::static_pointer_cast<tolven::ViewController>(
        signInScreen()->storyboard()->instantiateViewController("ViewVC"));
    again->requireReauthentication();
    presented()->present(again, false);
    ASSERT_TRUE(runUntil([&] {
        return requests("/oauth2/v1/logout") == 1 && again->presentedViewController() && !signingIn()
            && !again->presentedViewController()->isBeingPresented();
    }));
    EXPECT_FALSE(provider.requestLog().forPath("/oauth2/v1/logout")[0].param("id_token_hint"));
    // The sign-in after logout still stores a new token id in place of the stale one.
    EXPECT_NE(platform::UserDefaults::standard().stringForKey("tokenid"), "no-such-token");
}

TEST_F(SignInTest, AValidStoredTokenWithoutAnIdTokenLeavesTheScreenBlank)
{
    platform::UserDefaults::standard().setBool("init", true);
    // A token issued now, valid for one hour, with no id token.
    platform::Token token;
    token.id = "stored";
    token.accessToken = "access-token-without-id-token";
    token.issuedAt = platform::ProviderClock::now();
    token.expiresIn = std::chrono::hours(1);
    platform::CredentialStore::shared().storeCredential(token);
    // No page factory, so the screen cannot open a browser page on this launch.
    usePages({});
    launch();
    env.fastForwardBy(1s);
    // One second later nothing is presented, no token was requested, the token id is unchanged and
    // the session has no access token.
    EXPECT_FALSE(presented());
    EXPECT_EQ(requests("/oauth2/v1/token"), 0u);
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("tokenid"), "stored");
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("refreshToken"), std::nullopt);
    EXPECT_TRUE(AppSession::shared().accessToken.empty());
}

TEST_F(SignInTest, BluetoothNotAuthorisedAsksForThePermission)
{
    // Set before launch, so the screen finds the radio unauthorised on its first look.
    simulatedPhone().setBluetoothState(platform::ManagerState::unauthorized);
    usePages({});
    launch();
    // Presented without animation: it is up before any time has passed.
    env.runUntilIdle();
    ASSERT_TRUE(alert());
    EXPECT_FALSE(alert()->isBeingPresented());
    EXPECT_EQ(alert()->title(), "권한 설정 알림");
    EXPECT_EQ(alert()->message(), "블루투스 사용 권한을 허용해주세요");
    // Two actions in order, both in the default style; the first opens the settings address.
    ASSERT_EQ(alert()->actions().size(), 2u);
    EXPECT_EQ(alert()->actions()[0]->title(), "확인");
    EXPECT_EQ(alert()->actions()[1]->title(), "취소");
    for (const auto& action : alert()->actions())
        EXPECT_EQ(action->style(), platform::ui::AlertActionStyle::defaultStyle);
    alert()->performAction(*alert()->actions()[0]);
    env.fastForwardBy(1s);
    // The application opened exactly the settings address and nothing else.
    EXPECT_EQ(Application::shared().openedURLs(), std::vector<std::string> { Application::openSettingsURLString });
}

namespace {

// A logout page that the user closes at once.
class ClosedPage final : public platform::WebAuthenticationSession {
public:
    ClosedPage(std::string url, std::optional<std::string> scheme, Completion completion)
        : WebAuthenticationSession(std::move(url), std::move(scheme), std::move(completion))
    {
    }
    bool start() override
    {
        // Completes inside start with canceledLogin, as if the user closed the page before it
        // loaded, yet start still returns true.
        complete(std::nullopt, Error { Error::Code::canceledLogin, "The user closed the page." });
        return true;
    }
    void cancel() override { }
};

// A sign-in page that waits for the user: it shows once the test lets it go on.
class HeldPage final : public platform::WebAuthenticationSession {
public:
    // Wraps a real page. Its own completion does nothing, because the wrapped page already calls
    // the screen's completion.
    HeldPage(std::unique_ptr<platform::WebAuthenticationSession> page, std::string url,
        std::optional<std::string> scheme, std::vector<std::function<void()>>& held)
        : WebAuthenticationSession(std::move(url), std::move(scheme), [](auto, auto) {})
        , page_(std::move(page))
        , held_(held)
    {
    }
    // Flags the queued start as dead, since the closure below holds a raw pointer to page_ that
    // goes away with this object.
    ~HeldPage() override { *alive_ = false; }
    bool start() override
    {
        // A page the screen has let go of by then does not start.
        held_.push_back([page = page_.get(), alive = alive_] {
            // The shared flag outlives the HeldPage, so a start released after the screen dropped
            // its page is skipped.
            if (*alive)
                page->start();
        });
        return true;
    }
    void cancel() override { page_->cancel(); }

private:
    std::unique_ptr<platform::WebAuthenticationSession> page_;
    std::vector<std::function<void()>>& held_;
    // Shared so that the queued closures can read it after this object is destroyed.
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Keychain writes fail: the store's file is in the way of every rename.
class FailingKeychainWrites {
public:
    FailingKeychainWrites()
    {
        // Runs before each atomic rename; renames of temporary files outside the keychain's folder
        // go ahead untouched.
        platform::setBeforeRenameHookForTesting([](const std::filesystem::path& temporary) {
            auto store = platform::FileKeychain().file();
            if (temporary.parent_path() != store.parent_path())
                return;
            std::filesystem::remove(store);
            // Turns the store's path into a non-empty directory, so the rename of a file onto it
            // fails.
            std::filesystem::create_directories(store / "in-the-way");
        });
    }
    ~FailingKeychainWrites()
    {
        platform::setBeforeRenameHookForTesting({});
        // remove_all, because the store's path may be the directory made above.
        std::filesystem::remove_all(platform::FileKeychain().file());
    }
};

} // namespace

TEST_F(SignInTest, TheDelayedSignInOfTheFirstLaunchComesTwoSecondsAfterBluetoothIsOn)
{
    // The first sign-in's page completes while the virtual clock stands still.
    launch();
    // The first browser sign-in ends without the clock moving.
    ASSERT_TRUE(env.runUntil([&] { return homeShown() && !signingIn(); }));
    // At 1999 ms only the first page has opened; one more millisecond opens the second, so the
    // delay is exactly 2000 ms.
    env.fastForwardBy(std::chrono::milliseconds(1999));
    EXPECT_FALSE(signingIn());
    EXPECT_EQ(pages->opened, 1);
    env.fastForwardBy(std::chrono::milliseconds(1));
    EXPECT_TRUE(signingIn());
    EXPECT_EQ(pages->opened, 2);
    ASSERT_TRUE(runUntil([&] { return !signingIn(); }));
    // The delayed sign-in went through the browser too, giving two authorize requests.
    EXPECT_EQ(requests("/oauth2/v1/authorize"), 2u);
}

TEST_F(SignInTest, ADamagedStoredCredentialIsReportedAndTheSignInGoesOn)
{
    platform::UserDefaults::standard().setBool("init", true);
    // A keychain item under the token service with contents that findCredentialById cannot read;
    // the stored token id points at it.
    platform::Keychain::standard().addItem({ platform::CredentialStore::tokenService, "damaged", { '{', '!' },
        platform::KeychainAccessibility::afterFirstUnlockThisDeviceOnly, false });
    platform::UserDefaults::standard().setString("tokenid", "damaged");
    std::string description;
    try {
        // Reads the item the way the application does, to get the error description it should log.
        platform::CredentialStore::shared().findCredentialById("damaged");
    } catch (const platform::OidcError& error) {
        description = error.description;
    }
    ASSERT_FALSE(description.empty());
    launch();
    ASSERT_TRUE(settle() && homeShown());
    // The application logs that description exactly once and still ends on the home screen.
    EXPECT_EQ(count("Token 검증 실패: " + description), 1u);
}

TEST_F(SignInTest, AnEmptyStoredRefreshTokenTakesTheBrowserRoad)
{
    platform::UserDefaults::standard().setBool("init", true);
    // An empty refresh token counts as none: the browser is used, and no refresh grant is ever
    // sent.
    platform::UserDefaults::standard().setString("refreshToken", "");
    launch();
    ASSERT_TRUE(settle() && homeShown());
    EXPECT_EQ(requests("/oauth2/v1/authorize"), 1u);
    for (const auto& request : provider.requestLog().forPath("/oauth2/v1/token"))
        EXPECT_NE(request.param("grant_type"), "refresh_token");
}

TEST_F(SignInTest, ASignInAskedForWhileOneRunsDoesNothing)
{
    // The first launch's page stays open until the user is done with it, so
    // the delayed sign-in comes while it runs.
    std::vector<std::function<void()>> heldPages;
    // The headless factory is made once and wrapped, so each held page does the real sign-in once
    // released.
    auto headless = platform::HeadlessWebAuthenticationSession::factory({ kEmployee, "Tolven!2024" });
    usePages([&heldPages, headless](std::string url, std::optional<std::string> scheme, auto completion) {
        return std::unique_ptr<platform::WebAuthenticationSession>(
            std::make_unique<HeldPage>(headless(url, scheme, completion), url, scheme, heldPages));
    });
    launch();
    ASSERT_TRUE(env.runUntil([&] { return pages->opened == 1; }));
    // The first page is held open, so a sign-in is under way.
    ASSERT_TRUE(signingIn());
    // Once what a sign-in asked the network for has landed, a second page would be open.
    auto anotherPage = [&] {
        auto quiet = [] { return platform::defaultHttpSession().requestsInFlight() == 0; };
        // Waits for no request in flight, then runs idle work, and repeats until the network stays
        // quiet after that work, since idle work may send new requests.
        do {
            if (!env.runUntil(quiet)) {
                ADD_FAILURE() << "the sign-in's requests never landed";
                // Returning true on timeout makes the EXPECT_FALSE below fail along with the added
                // failure.
                return true;
            }
            env.runUntilIdle();
        } while (!quiet());
        return pages->opened > 1;
    };
    // Three seconds pass the two-second delay of the first launch's second sign-in.
    env.fastForwardBy(3s);
    EXPECT_FALSE(anotherPage()) << "the delayed sign-in while one runs";
    // Appearing again, with a refresh token stored meanwhile, asks nothing either.
    platform::UserDefaults::standard().setString("refreshToken", "some-refresh-token");
    showAgain(*signInScreen());
    platform::UserDefaults::standard().removeObject("refreshToken");
    showAgain(*signInScreen());
    EXPECT_FALSE(anotherPage());
    EXPECT_EQ(requests("/oauth2/v1/token"), 0u);

    // The vector is emptied before the starts run, so a start that holds another page does not
    // change the loop.
    for (auto& page : std::exchange(heldPages, {}))
        page();
    ASSERT_TRUE(settle() && homeShown());
    // Only the held page signed in: one authorize request and one token request.
    EXPECT_EQ(requests("/oauth2/v1/authorize"), 1u);
    EXPECT_EQ(requests("/oauth2/v1/token"), 1u);
}

TEST_F(SignInTest, CredentialsThatCannotBeStoredAreReportedOnBothRoads)
{
    launch();
    ASSERT_TRUE(settle() && homeShown());
    auto& store = platform::CredentialStore::shared();
    // Without the stored credential the next launch takes the refresh road first.
    store.deleteCredential(*store.findCredentialById(*platform::UserDefaults::standard().stringForKey("tokenid")));

    // The refresh token brings a token that cannot be stored: the browser
    // road follows, whose token cannot be stored either.
    FailingKeychainWrites failing;
    platform::ui::resetApplicationForTesting();
    console.clear();
    launch();
    ASSERT_TRUE(settle());
    // Exactly one store error from each road.
    EXPECT_EQ(std::count_if(console.begin(), console.end(),
                  [](const std::string& line) { return line.starts_with("signInWith store error: "); }),
        1);
    ASSERT_EQ(std::count_if(console.begin(), console.end(),
                  [](const std::string& line) { return line.starts_with("signIn store error: "); }),
        1);
    auto line = *std::find_if(
        console.begin(), console.end(), [](const std::string& l) { return l.starts_with("signIn store error: "); });
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "로그인 실패");
    // The alert's message is the logged line without its prefix.
    EXPECT_EQ("signIn store error: " + *alert()->message(), line);
    EXPECT_FALSE(homeShown());
}

TEST_F(SignInTest, ALogoutPageThatTheUserClosesStillForgetsTheCredentialAndSignsInAgain)
{
    launch();
    ASSERT_TRUE(settle() && homeShown());
    auto oldTokenId = *platform::UserDefaults::standard().stringForKey("tokenid");
    auto headless = platform::HeadlessWebAuthenticationSession::factory({ kEmployee, "Tolven!2024" });
    // Logout pages close at once; sign-in pages still sign the employee in.
    usePages([headless](std::string url, std::optional<std::string> scheme, auto completion) {
        if (url.find("/oauth2/v1/logout") != std::string::npos)
            return std::unique_ptr<platform::WebAuthenticationSession>(
                std::make_unique<ClosedPage>(url, scheme, completion));
        return headless(url, scheme, completion);
    });
    auto again = std::static_pointer_cast<tolven::ViewController>(
        signInScreen()->storyboard()->instantiateViewController("ViewVC"));
    again->requireReauthentication();
    presented()->present(again, false);
    ASSERT_TRUE(runUntil([&] {
        return again->presentedViewController() && !signingIn()
            && !again->presentedViewController()->isBeingPresented();
    }));
    // The closed logout page never reached the provider, yet the old credential is gone and the
    // screen signed in again: two authorize requests in all.
    EXPECT_EQ(requests("/oauth2/v1/logout"), 0u);
    EXPECT_FALSE(platform::CredentialStore::shared().findCredentialById(oldTokenId));
    EXPECT_EQ(requests("/oauth2/v1/authorize"), 2u);
    EXPECT_EQ(again->presentedViewController()->className(), "MainController");
}
