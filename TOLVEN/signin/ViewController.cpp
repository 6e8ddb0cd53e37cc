/*
 * Runs the sign-in screen. On the first load it asks for Bluetooth, and once the radio is on it
 * starts a browser sign-in after two seconds. On each appearance it reuses a stored unexpired
 * token; otherwise it signs in with the stored refresh token or in the browser. Each successful
 * path stores the credential, the "tokenid" and "refreshToken" user defaults, and the email and
 * access token in AppSession before presenting the home screen. A forced re-authentication first
 * shows the identity provider's logout page, then clears all of that and signs in again.
 */
#include "TOLVEN/signin/ViewController.h"

#include "TOLVEN/signin/AppSession.h"
#include "TOLVEN/signin/GatewayConfiguration.h"
#include "platform/bluetooth/BluetoothRadio.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URLComponents.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/oidc/CredentialStore.h"
#include "platform/oidc/Jwt.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/interface/Storyboard.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace tolven {

using namespace platform::ui;
using platform::Token;

namespace {

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standard();
}

// A token without a refresh token removes the stored one, so viewDidAppear cannot later try a
// refresh token from an earlier sign-in.
void storeRefreshToken(const Token& token)
{
    if (token.refreshToken)
        defaults().setString("refreshToken", *token.refreshToken);
    else
        defaults().removeObject("refreshToken");
}

// The claim "email" when it is text, else empty. Throws JwtDecodingError.
std::string emailClaim(const Token& token)
{
    auto claims = platform::decodeJwtClaims(token.idToken.value_or(""));
    auto email = claims.find("email");
    return email != claims.end() && email->is_string() ? email->get<std::string>() : "";
}

// Looks up the credential whose id was saved under "tokenid"; the store may throw OidcError, which
// every caller catches.
std::shared_ptr<platform::Credential> storedCredentialById()
{
    return platform::CredentialStore::shared().findCredentialById(defaults().stringForKey("tokenid").value_or(""));
}

// The description of the error being handled: storing a credential throws
// OidcError, decoding an ID token JwtDecodingError. Call it in a catch block.
std::string handledErrorDescription()
{
    // Rethrowing the exception in flight lets one helper describe it for any catch-all block; an
    // OidcError is matched before a standard exception.
    try {
        throw;
    } catch (const platform::OidcError& error) {
        return error.description;
    } catch (const std::exception& error) {
        return error.what();
    }
}

} // namespace

platform::BrowserSignIn* ViewController::auth()
{
    // The first result is kept, a null one included, so each later call returns the same pointer.
    if (!auth_)
        auth_ = platform::sharedBrowserSignIn();
    return *auth_;
}

void ViewController::viewDidLoad()
{
    view()->setBackgroundColor(Color::white());
    // The flag lives in user defaults, so the Bluetooth request and its delayed sign-in run only
    // while the flag is unset. Later loads sign in from viewDidAppear.
    if (defaults().boolForKey("init"))
        return;
    defaults().setBool("init", true);
    platform::console(
        "\n===============================\n[ViewController] 블루투스 권한 요청\n===============================\n");
    centralManager = platform::BluetoothRadio::current().makeCentralManager();
    // The delegate pointer shares ownership of this controller while pointing at its delegate
    // base.
    centralManager->setDelegate(std::shared_ptr<platform::CentralManagerDelegate>(
        shared_from_this(), static_cast<CentralManagerDelegate*>(this)));
}

void ViewController::centralManagerDidUpdateState(platform::CentralManager& manager)
{
    switch (manager.state()) {
    // Only a powered-on radio starts a sign-in; unauthorized shows the settings alert, and every
    // other state is ignored.
    case platform::ManagerState::poweredOn:
        // Held until then, as the delayed call holds its screen.
        platform::DispatchQueue::main().asyncAfter(std::chrono::seconds(2),
            [self = std::static_pointer_cast<ViewController>(shared_from_this())] { self->signIn(); });
        break;
    case platform::ManagerState::unauthorized: showPermissionAlert("블루투스 사용 권한을 허용해주세요"); break;
    default: break;
    }
}

void ViewController::viewDidAppear(bool)
{
    // A forced re-authentication goes before any stored token and is used up once.
    if (shouldForceReauth) {
        shouldForceReauth = false;
        forceReauthenticate();
        return;
    }
    std::optional<Token> token;
    if (auto credential = platform::CredentialStore::shared().defaultCredential())
        token = credential->token();
    try {
        // The credential saved under "tokenid" overrides the store's default one; a failed look-up
        // is logged and the default is kept.
        if (auto found = storedCredentialById())
            token = found->token();
    } catch (const platform::OidcError& error) {
        platform::console("Token 검증 실패: " + error.description);
    }
    // Example: with an expired token and a non-empty stored refresh token, the refresh path runs;
    // with neither a token nor a refresh token, the browser sign-in does.
    if (!token || platform::isTokenExpired(*token)) {
        auto stored = defaults().stringForKey("refreshToken");
        if (stored && !stored->empty())
            signInWithRefreshToken(*stored);
        else
            signIn();
        return;
    }
    // Saved again, so the next appearance finds this same credential by id.
    defaults().setString("tokenid", token->id);
    storeRefreshToken(*token);
    std::string email;
    try {
        email = emailClaim(*token);
    } catch (const std::exception& error) {
        platform::console(error.what());
        // An ID token whose claims cannot be decoded leaves the screen without presenting the home
        // screen.
        return;
    }
    AppSession::shared().email = email;
    AppSession::shared().accessToken = token->accessToken;
    acceptToken(*token);
    presentMain();
}

void ViewController::acceptToken(const Token& token)
{
    // Missing ID or refresh tokens become "".
    access_token = token.accessToken;
    idToken = token.idToken.value_or("");
    refreshToken = token.refreshToken.value_or("");
}

void ViewController::signIn()
{
    // The flag keeps a second sign-in from starting while one is open; each result handler clears
    // it.
    if (isSigningIn)
        return;
    isSigningIn = true;
    // The page shows in the screen's window, else the key window: the
    // browser of this platform needs neither.
    if (auto* signIn = auth()) {
        signIn->browserSignIn([weakSelf = weak_from_this()](const platform::OidcResult<Token>& result) {
            if (auto self = std::static_pointer_cast<ViewController>(weakSelf.lock()))
                self->handleSignInResult(result);
        });
    }
}

void ViewController::signInWithRefreshToken(const std::string& storedRefreshToken)
{
    if (isSigningIn)
        return;
    // auth() is checked before the flag is set, so a missing sign-in client leaves later attempts
    // possible.
    auto* signIn = auth();
    if (!signIn)
        return;
    isSigningIn = true;
    signIn->client().restoreTokenFromRefreshToken(
        storedRefreshToken, [weakSelf = weak_from_this()](const platform::OidcResult<Token>& result) {
            // The result may arrive on another queue; it is moved to the main queue before the
            // controller is touched.
            platform::DispatchQueue::main().async([weakSelf, result] {
                if (auto self = std::static_pointer_cast<ViewController>(weakSelf.lock()))
                    self->handleRefreshSignInResult(result);
            });
        });
}

void ViewController::handleSignInResult(const platform::OidcResult<Token>& result)
{
    // Cleared first, so that a sign-in after an error can start.
    isSigningIn = false;
    if (!result) {
        platform::console("signIn error: " + result.error().description);
        showLoginError(result.error().description);
        return;
    }
    const auto& token = result.value();
    try {
        // A throw in any of these four steps, from storing the credential or decoding the email,
        // shows the error and stops before AppSession's access token is set.
        platform::CredentialStore::shared().storeCredential(token);
        storeRefreshToken(token);
        defaults().setString("tokenid", token.id);
        AppSession::shared().email = emailClaim(token);
    } catch (...) {
        auto description = handledErrorDescription();
        platform::console("signIn store error: " + description);
        showLoginError(description);
        return;
    }
    AppSession::shared().accessToken = token.accessToken;
    acceptToken(token);
    presentMain();
}

void ViewController::handleRefreshSignInResult(const platform::OidcResult<Token>& result)
{
    isSigningIn = false;
    if (!result) {
        platform::console("signInWith error: " + result.error().description);
        showLoginError(result.error().description);
        // A failed refresh falls back to the browser sign-in right after the error alert is
        // queued.
        signIn();
        return;
    }
    const auto& token = result.value();
    try {
        platform::CredentialStore::shared().storeCredential(token);
        defaults().setString("tokenid", token.id);
        storeRefreshToken(token);
        // Unlike on the browser path, the controller's tokens and AppSession's access token are
        // set before the email is decoded, so they stay set when decoding throws.
        acceptToken(token);
        AppSession::shared().accessToken = token.accessToken;
        AppSession::shared().email = emailClaim(token);
    } catch (...) {
        platform::console("signInWith store error: " + handledErrorDescription());
        // A failed store or decode is only logged; then the browser sign-in starts.
        signIn();
        return;
    }
    presentMain();
}

void ViewController::presentMain()
{
    auto board = storyboard();
    auto home = board ? board->instantiateViewController("MainVC") : nullptr;
    // Nothing is shown unless the storyboard yields "MainVC" with the class name MainController.
    if (!home || home->className() != "MainController")
        return;
    home->setModalTransitionStyle(ModalTransitionStyle::partialCurl);
    home->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    // Under an alert the presentation would be refused and the user left on
    // a blank screen: the home screen waits for the alert to go.
    if (std::dynamic_pointer_cast<AlertController>(presentedViewController())) {
        // The home screen is kept until an alert action calls presentWaitingHome.
        waitingHome_ = home;
        return;
    }
    waitingHome_.reset();
    present(home, false);
}

void ViewController::presentWaitingHome()
{
    // Taking it out of the slot means it is presented at most once.
    if (auto home = std::exchange(waitingHome_, nullptr))
        present(home, false);
}

void ViewController::showLoginError(const std::string& description)
{
    // A description that contains notAssignedText gets a fixed explanation; any other is shown as
    // it is.
    if (description.find(notAssignedText) != std::string::npos)
        showAlert("로그인 불가",
            "이 계정은 현재 앱 사용 권한(Okta Assignment)이 없습니다.\n관리자에게 앱 할당(또는 Everyone 그룹 할당)을 "
            "요청해주세요.");
    else
        showAlert("로그인 실패", description);
}

void ViewController::showAlert(const std::string& title, const std::string& message)
{
    // Posted to the main queue, so it may be called from any thread and shows after the current
    // work ends.
    platform::DispatchQueue::main().async([weakSelf = weak_from_this(), title, message] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        auto alert = std::make_shared<AlertController>(title, message, AlertControllerStyle::alert);
        alert->addAction(
            std::make_shared<AlertAction>("확인", AlertActionStyle::defaultStyle, [weakSelf](AlertAction&) {
                if (auto self = std::static_pointer_cast<ViewController>(weakSelf.lock()))
                    self->presentWaitingHome();
            }));
        self->present(alert, true);
    });
}

void ViewController::showPermissionAlert(const std::string& message)
{
    auto alert = std::make_shared<AlertController>("권한 설정 알림", message, AlertControllerStyle::alert);
    alert->addAction(std::make_shared<AlertAction>(
        "확인", AlertActionStyle::defaultStyle, [weakSelf = weak_from_this()](AlertAction&) {
            // The first action opens the application's settings page; both actions then present
            // any waiting home screen.
            Application::shared().open(Application::openSettingsURLString);
            if (auto self = std::static_pointer_cast<ViewController>(weakSelf.lock()))
                self->presentWaitingHome();
        }));
    alert->addAction(std::make_shared<AlertAction>(
        "취소", AlertActionStyle::defaultStyle, [weakSelf = weak_from_this()](AlertAction&) {
            if (auto self = std::static_pointer_cast<ViewController>(weakSelf.lock()))
                self->presentWaitingHome();
        }));
    present(alert, false);
}

void ViewController::forceReauthenticate()
{
    std::shared_ptr<platform::Credential> credential;
    try {
        credential = storedCredentialById();
    } catch (const platform::OidcError&) {
        // A failed look-up counts as nothing found.
    }
    std::optional<std::string> hint;
    // The stored ID token, when there is one, goes to the logout page as its id_token_hint.
    if (credential)
        hint = credential->token().idToken;
    openLogoutPage(hint, credential);
}

void ViewController::openLogoutPage(
    const std::optional<std::string>& hint, std::shared_ptr<platform::Credential> credential)
{
    auto base = GatewayConfiguration::identityAddress();
    auto page = platform::URLComponents::parse(base + (base.ends_with("/") ? "" : "/") + "oauth2/v1/logout");
    auto provider = platform::URLComponents::parse(base);
    const std::string host = provider && provider->host() ? *provider->host() : "";
    // The provider's host name is the redirect's scheme.
    std::string redirect = host + ":/logout";
    if (!platform::URLComponents::parse(redirect))
        redirect = host + ":/callback";
    // When the address cannot be built, the page is skipped and the session is cleared at once.
    if (!page) {
        clearSessionAndSignIn(credential);
        return;
    }
    std::vector<platform::URLQueryItem> items { { "post_logout_redirect_uri", redirect } };
    // An empty hint is left out rather than sent empty.
    if (hint && !hint->empty())
        items.push_back({ "id_token_hint", *hint });
    page->setQueryItems(items);
    std::optional<std::string> callbackScheme;
    // The callback scheme is everything before the redirect's first colon.
    if (auto colon = redirect.find(':'); colon != std::string::npos)
        callbackScheme = redirect.substr(0, colon);

    // Kept in a member so the session lives until it completes.
    logoutSession_ = platform::WebAuthenticationSession::make(page->string(), callbackScheme,
        [weakSelf = weak_from_this(), credential](
            std::optional<std::string>, std::optional<platform::WebAuthenticationSession::Error>) {
            // Whatever the page ends with, the user's closing it included.
            platform::DispatchQueue::main().async([weakSelf, credential] {
                if (auto self = std::static_pointer_cast<ViewController>(weakSelf.lock()))
                    self->clearSessionAndSignIn(credential);
            });
        });
    // An ephemeral session shares no browser cookies, so the page neither reuses nor keeps an
    // earlier browser sign-in.
    logoutSession_->setPrefersEphemeralWebBrowserSession(true);
    logoutSession_->start();
}

void ViewController::clearSessionAndSignIn(const std::shared_ptr<platform::Credential>& credential)
{
    // A failed deletion is ignored; the defaults and AppSession are cleared regardless.
    if (credential) {
        try {
            platform::CredentialStore::shared().deleteCredential(*credential);
        } catch (const platform::OidcError&) {
            // The new sign-in replaces it anyway.
        }
    }
    defaults().removeObject("tokenid");
    defaults().removeObject("refreshToken");
    AppSession::shared().accessToken.clear();
    AppSession::shared().email.clear();
    // The new sign-in starts with no stored token or refresh token to reuse.
    signIn();
}

} // namespace tolven
