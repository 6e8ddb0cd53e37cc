/*
 * Holds the first half of the home screen controller: the load path, credential keeping, the
 * employee record, the install report, the one-device check and the way out through sign-out and
 * process exit. loadMainScreen reads the e-mail, device identifier and stored credential, then
 * either requests the record or presents the sign-in screen. The record's answer fills the shared
 * AppSession and the "cardKey" default, then hands over to the device check, whose outcome leads
 * to the card set-up or to handleUnauthorized. State is shared through AppSession, TokenManager
 * and UserDefaults keys such as "tokenid", "refreshToken", "gubun" and "version".
 * restoreCredential must run before getEmployee, since the request carries the ID token it sets.
 */
#include "TOLVEN/home/MainController.h"

#include "TOLVEN/home/CharacterText.h"
#include "TOLVEN/home/CountdownConfirm.h"
#include "TOLVEN/home/MenuController.h"
#include "TOLVEN/home/PassKitHelper.h"
#include "TOLVEN/signin/APISession.h"
#include "TOLVEN/signin/AppSession.h"
#include "TOLVEN/signin/BackendServices.h"
#include "TOLVEN/signin/CheckBeforeLogin.h"
#include "TOLVEN/signin/DeviceIDProvider.h"
#include "TOLVEN/signin/SecretMasking.h"
#include "TOLVEN/signin/TokenManager.h"
#include "TOLVEN/signin/ViewController.h"

#include "lumitrex/MobileCard.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/MaskedSecret.h"
#include "platform/oidc/CredentialStore.h"
#include "platform/security/Uuid.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Window.h"
#include "platform/ui/interface/ClassRegistry.h"
#include "platform/ui/interface/Storyboard.h"

namespace tolven {

using namespace platform::ui;
using platform::DispatchQueue;

namespace {

// The window handed to every refreshIfNearExpiry call in this file, five minutes.
constexpr std::chrono::seconds refreshGrace { 300 };
// The width cardKeyFor pads the employee number to.
constexpr std::size_t cardKeyLength = 16;

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standard();
}

// How the console shows a value that may be absent.
std::string optionalForm(const std::optional<std::string>& described)
{
    // For example "abc" shows as "Optional(abc)" and an absent value as "nil".
    return described ? "Optional(" + *described + ")" : "nil";
}

// Builds a multi-line log text of the URL, status code and each header, every header value passed
// through maskedHeaderValue under its own name before it is printed.
std::string responseForm(const platform::HttpResponse& response)
{
    std::string text = "<HTTPURLResponse> { URL: " + response.url
        + " } { Status Code: " + std::to_string(response.statusCode) + ", Headers {";
    for (const auto& header : response.headers)
        text += "\n    \"" + header.name + "\" = " + platform::maskedHeaderValue(header.name, header.value) + ";";
    return text + "\n} }";
}

// The employee number padded with "0" to the card key's 16 characters; a
// longer number stays as it is.
std::string cardKeyFor(const std::string& employeeNumber)
{
    // The length is as characterCount gives it.
    auto length = characterCount(employeeNumber);
    // For example "12345" has 5 characters and gets 11 zeros, giving "1234500000000000"; a
    // 20-character number is returned unchanged.
    return length < cardKeyLength ? employeeNumber + std::string(cardKeyLength - length, '0') : employeeNumber;
}

// Only the first image of the mobile ID counts; any missing level gives an all-empty description,
// and a missing address or file name becomes an empty string.
PhotoDescription photoOf(const EmployeeLoginInfo& employee)
{
    if (!employee.mobileId || !employee.mobileId->image || employee.mobileId->image->empty())
        return {};
    const auto& image = employee.mobileId->image->front();
    return { image.downloadUrl.value_or(""), image.originalFileName.value_or(""), image.fileId };
}

void endProcess()
{
    Application::shared().terminate(0);
}

} // namespace

// The two faces and their containers are made here rather than by the storyboard; they join the
// view tree only in addPagingSubviews, once the scroll view has a size.
MainController::MainController()
    : frontView(std::make_shared<main_front>())
    , backView(std::make_shared<main_back>())
    , frontContainer(std::make_shared<View>())
    , backContainer(std::make_shared<View>())
    , mobileCard(lumitrex::MobileCard::sharedInstance())
{
    // Tests find each face by these identifiers.
    frontView->setAccessibilityIdentifier("card_front_face");
    backView->setAccessibilityIdentifier("card_back_face");
}

// Outlets are registered as weak, so the loaded view tree owns them; the registered names,
// "scollView" included, must match the storyboard's.
void MainController::registerClass(ClassRegistry& registry)
{
    registry.registerViewController("MainController", [] { return std::make_shared<MainController>(); });
    registry.registerOutlet("MainController", "pageControl", ClassRegistry::weakOutlet(&MainController::pageControl));
    registry.registerOutlet("MainController", "scollView", ClassRegistry::weakOutlet(&MainController::scollView));
    registry.registerOutlet("MainController", "menuView", ClassRegistry::weakOutlet(&MainController::menuView));
}

std::optional<std::string> MainController::idToken() const
{
    platform::MutexLock lock(idTokenMutex_);
    return idToken_;
}

void MainController::setIdToken(std::optional<std::string> token)
{
    platform::MutexLock lock(idTokenMutex_);
    idToken_ = std::move(token);
}

void MainController::loadMainScreen()
{
    view()->setBackgroundColor(Color::white());
    if (auto scroll = scollView.lock()) {
        // The aliasing constructor gives a pointer that shares the controller's ownership but
        // points at its ScrollViewDelegate base; self() needs the controller to be owned by a
        // shared_ptr already.
        scroll->setDelegate(std::shared_ptr<ScrollViewDelegate>(self(), static_cast<ScrollViewDelegate*>(this)));
        scroll->setPagingEnabled(true);
        scroll->setShowsHorizontalScrollIndicator(false);
        scroll->setShowsVerticalScrollIndicator(false);
        scroll->setBounces(false);
        scroll->setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior::never);
        scroll->setClipsToBounds(true);
    }
    frontContainer->setClipsToBounds(true);
    backContainer->setClipsToBounds(true);

    // Storing the e-mail in the session lets the later steps read it from there.
    auto email = storedEmail();
    AppSession::shared().email = email;
    try {
        AppSession::shared().appToken = DeviceIDProvider::getOrCreate(10);
    } catch (const DeviceIDProvider::DeviceIDError&) {
        // Kept only for this session: the next load asks the keychain again.
        AppSession::shared().appToken = platform::makeUuidString();
    }
    // 0 when the e-mail contains the corporate domain anywhere, compared case-sensitively, 1
    // otherwise; the value picks the card layout later.
    std::int64_t gubun = email.find(corporateEmailDomain) != std::string::npos ? 0 : 1;
    defaults().setInteger("gubun", gubun);

    // Sets credential_ and the ID token if a credential is stored under "tokenid".
    restoreCredential();
    if (credential_) {
        auto token = idToken();
        // With a usable ID token the record is requested at once, with no refresh.
        if (token && !token->empty()) {
            getEmployee(AppSession::shared().email, gubun);
            return;
        }
        // After a real refresh this completes on the identity-provider
        // client's queue, and the request is sent from there; the session
        // belongs to the main queue, so the e-mail goes along from here.
        credential_->refreshIfNearExpiry(
            [weak = weakSelf(), credential = credential_, email = AppSession::shared().email, gubun](
                const std::optional<platform::OidcError>&) {
                auto self = weak.lock();
                if (!self)
                    return;
                // The token is read whatever the refresh reported, so after an error the request
                // goes out with whatever token the credential still holds.
                self->setIdToken(credential->token().idToken);
                self->getEmployee(email, gubun);
            },
            refreshGrace);
        return;
    }

    // Without a credential the sign-in screen "ViewVC" is shown; a missing storyboard or screen
    // ends the process.
    auto board = storyboard();
    auto signIn = board ? board->instantiateViewController("ViewVC") : nullptr;
    if (!signIn) {
        endProcess();
        return;
    }
    signIn->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    present(signIn, true);
}

std::string MainController::storedEmail() const
{
    // The e-mail already in the session takes precedence over the stored "email" default.
    if (!AppSession::shared().email.empty())
        return AppSession::shared().email;
    return defaults().stringForKey("email").value_or("");
}

void MainController::setCredential(std::shared_ptr<platform::Credential> credential)
{
    credential_ = std::move(credential);
    // Clearing the credential starts no refresh.
    if (!credential_)
        return;
    credential_->enableAutomaticRefresh();
    credential_->refreshIfNearExpiry(
        [weak = weakSelf()](const std::optional<platform::OidcError>&) {
            // The callback may come on another queue, so saving is moved to the main queue, where
            // the rest of the screen's state lives.
            DispatchQueue::main().async([weak] {
                if (auto self = weak.lock())
                    self->saveCredentialState();
            });
        },
        refreshGrace);
}

void MainController::restoreCredential()
{
    // An empty id is passed on when nothing is stored under "tokenid".
    auto id = defaults().stringForKey("tokenid").value_or("");
    std::shared_ptr<platform::Credential> found;
    try {
        found = platform::CredentialStore::shared().findCredentialById(id);
    } catch (const platform::OidcError& error) {
        // On a store error no credential is set, so loadMainScreen goes on to the sign-in screen.
        platform::console("Credential 복원 실패: " + error.description);
        return;
    }
    if (!found)
        return;
    // setCredential starts a near-expiry refresh too, and TokenManager is handed the same
    // credential so both share one token source.
    setCredential(found);
    TokenManager::shared().setCredential(found);
    setIdToken(found->token().idToken);
}

// Mirrors the current credential into TokenManager, the ID token and the two defaults; with no
// credential, or no refresh token, the matching keys are removed so a later restore finds nothing
// stale.
void MainController::saveCredentialState()
{
    TokenManager::shared().setCredential(credential_);
    std::optional<platform::Token> token;
    if (credential_)
        token = credential_->token();
    setIdToken(token ? token->idToken : std::nullopt);
    if (token && token->refreshToken)
        defaults().setString("refreshToken", *token->refreshToken);
    else
        defaults().removeObject("refreshToken");
    if (token)
        defaults().setString("tokenid", token->id);
    else
        defaults().removeObject("tokenid");
}

void MainController::getEmployee(const std::string& email, std::int64_t gubun)
{
    using Response = APIResponse<UserItem>;
    // The request carries the ID token as it is now; the answer is decoded with Response::decode
    // and handled on the main queue.
    backend::employeeRecord(url, idToken())
        ->onDecodedResponse<Response>(
            DispatchQueue::main(),
            [weak = weakSelf(), email, gubun](const platform::DataResponse<Response>& response) {
                auto token = TokenManager::shared().currentGatewayToken();
                // Every value logged here, the gateway token and the request headers, goes through
                // a masking helper first.
                platform::console("Apigee Token : "
                    + optionalForm(token ? std::optional("\"" + maskSecret(*token) + "\"") : std::nullopt));
                platform::console("사용자 정보 가져오기(헤더) : "
                    + optionalForm(response.request ? std::optional(describeHeadersMasked(response.request->headers))
                                                    : std::nullopt));
                platform::console("사용자 정보 응답 : "
                    + optionalForm(response.response ? std::optional(responseForm(*response.response)) : std::nullopt));
                // If the screen is gone by then, the answer is only logged.
                if (auto self = weak.lock())
                    self->handleUserInfoResponse(response, email, gubun);
            },
            &Response::decode);
}

void MainController::handleUserInfoResponse(
    const platform::DataResponse<APIResponse<UserItem>>& response, const std::string& email, std::int64_t gubun)
{
    if (!response.result) {
        // Only 401 and 403 lead to sign-out; any other failure, a transport error without a
        // response included, is logged and leaves the screen without a card.
        if (response.response && (response.response->statusCode == 401 || response.response->statusCode == 403))
            handleUnauthorized();
        else
            platform::console("getEmployee decode failed: " + response.result.error().description());
        return;
    }
    const auto& content = response.result.value().content;
    // A successful answer with no items ends the road here: no card is set up.
    if (content.empty())
        return;
    const auto& item = content.front();
    const auto& employee = item.employee;
    auto& session = AppSession::shared();
    // Each absent field becomes an empty string in the session.
    session.userToken = item.userToken.value_or("");
    session.sabun = employee.emp.value_or("");
    // The card key is derived from the employee number just stored, so it is written before the
    // set-up reads it.
    defaults().setString("cardKey", cardKeyFor(session.sabun));
    session.department = employee.department.value_or("");
    session.rank = employee.rank.value_or("");
    session.nameEng = employee.nameEng.value_or("");
    session.phoneNum = employee.phoneNum.value_or("");
    session.name = employee.name.value_or("");
    session.expireDt = employee.idcard ? employee.idcard->expireDt.value_or("") : "";

    // The install report runs on its own and does not hold up the device check.
    installIfNeeded(email);
    auto photo = photoOf(employee);
    // The check's answer is moved to the main queue before it touches the screen.
    CheckBeforeLogin::shared().checkGetLogin(
        session.userToken, apiSession(), [weak = weakSelf(), gubun, item, photo](bool registered) {
            DispatchQueue::main().async([weak, gubun, item, photo, registered] {
                if (auto self = weak.lock())
                    self->handleLoginCheckResult(registered, gubun, item, photo);
            });
        });
}

void MainController::handleLoginCheckResult(
    bool registered, std::int64_t gubun, const UserItem& item, const PhotoDescription& photo)
{
    // The check never fails (a failed read lets this phone through), so
    // presentForcedReauth has no road from here.
    if (registered)
        setupCardAndPhoto(gubun, item, photo);
    else
        confirmDeviceRegistration(gubun, item, photo);
}

void MainController::confirmDeviceRegistration(std::int64_t gubun, const UserItem& item, const PhotoDescription& photo)
{
    auto weak = weakSelf();
    // Accepting registers this device; the other answer signs the user out and ends the process.
    presentCountdownConfirm(
        *this, registrationQuestion,
        [weak, gubun, item, photo] {
            if (auto self = weak.lock())
                self->registerThisDevice(gubun, item, photo);
        },
        [weak] {
            if (auto self = weak.lock())
                self->handleUnauthorized();
        });
}

void MainController::registerThisDevice(std::int64_t gubun, const UserItem& item, const PhotoDescription& photo)
{
    auto& check = CheckBeforeLogin::shared();
    // Whatever the revocations and the new key come to, the card is set up.
    check.revokeServerTokensAndSetCheck(
        check.serverApigeeAT, defaultSessionHandle(), defaultSessionHandle(), [weak = weakSelf(), gubun, item, photo] {
            if (auto self = weak.lock())
                self->setupCardAndPhoto(gubun, item, photo);
        });
}

void MainController::handleUnauthorized()
{
    // Missing tokens are sent as empty strings.
    auto gatewayToken = TokenManager::shared().currentGatewayToken().value_or("");
    auto refreshToken = defaults().stringForKey("refreshToken").value_or("");
    // Whichever comes first, the revocations' end or the wait, signs the user
    // out; the other finds the flag set. Both hold the screen, so the process
    // ends also when nothing shows it any more.
    auto signedOut = std::make_shared<bool>(false);
    // With revocationWait at 1000 ms the user is signed out a second later at most, and the
    // process ends exitDelay, 150 ms, after that.
    DispatchQueue::main().asyncAfter(revocationWait, [self = self(), signedOut] { self->logoutAndExit(signedOut); });
    CheckBeforeLogin::shared().revokeApigeeAndOkta(gatewayToken, refreshToken, defaultSessionHandle(),
        defaultSessionHandle(), [self = self(), signedOut] { self->logoutAndExit(signedOut); });
}

void MainController::logoutAndExit(const std::shared_ptr<bool>& signedOut)
{
    // The second of the two callers finds the flag set and does nothing.
    if (*signedOut)
        return;
    *signedOut = true;
    logout();
    // The short delay lets the sign-out finish on the main queue before terminate runs.
    DispatchQueue::main().asyncAfter(exitDelay, endProcess);
}

void MainController::logout()
{
    // The stored credential is deleted before the in-memory references are dropped.
    if (credential_) {
        try {
            platform::CredentialStore::shared().deleteCredential(*credential_);
        } catch (const platform::OidcError&) {
            // The process ends right after; the next launch finds no "tokenid".
        }
    }
    // Passing nullptr skips the refresh that setCredential starts for a real credential.
    setCredential(nullptr);
    setIdToken(std::nullopt);
    TokenManager::shared().setCredential(nullptr);
    defaults().removeObject("refreshToken");
    defaults().removeObject("tokenid");
    AppSession::shared().accessToken.clear();
}

void MainController::presentForcedReauth()
{
    auto board = storyboard();
    // A screen that is not a tolven::ViewController counts as missing and ends the process.
    auto screen = board ? std::dynamic_pointer_cast<tolven::ViewController>(board->instantiateViewController("ViewVC"))
                        : nullptr;
    if (!screen) {
        endProcess();
        return;
    }
    screen->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    screen->requireReauthentication();
    present(screen, true);
}

std::optional<std::string> MainController::appVersion()
{
    // The Info dictionary's short version string; a missing or non-string value gives nullopt.
    auto value = platform::Bundle::main().objectForInfoDictionaryKey("CFBundleShortVersionString");
    auto* text = value ? value->get<std::string>() : nullptr;
    return text ? std::optional(*text) : std::nullopt;
}

void MainController::installIfNeeded(const std::string& email)
{
    auto current = appVersion();
    // Without a version there is nothing to report.
    if (!current)
        return;
    auto saved = defaults().stringForKey("version");
    platform::console("버전 비교 - 지금 버전 : " + *current + " / 저장된 버전 : " + saved.value_or("nil"));
    // Comparing the optionals, an absent saved version never equals a present one, so a first
    // launch reports; "1.2.0" saved against "1.2.1" current reports too.
    if (saved == current)
        return;
    auto request = backend::installReport(url, email, *current);
    // The request is logged as a curl command before it is sent.
    request->curlDescription([](const std::string& command) { platform::console(command); });
    request->onRawResponse(DispatchQueue::main(), [version = *current](const platform::RawResponse& raw) {
        platform::console(
            "요청 헤더: " + describeHeadersMasked(raw.request ? raw.request->headers : platform::HttpHeaderList {}));
        platform::console(
            "installIfNeeded 응답 status=" + std::to_string(raw.response ? raw.response->statusCode : -1));
        if (raw.error) {
            // "version" stays, so the next load of the home screen reports again.
            platform::console("install logging failed: " + raw.error->description());
            return;
        }
        // The version is saved only on success, which is what stops the report from repeating.
        defaults().setString("version", version);
        platform::console("버전 저장 완료: " + version);
    });
}

void MainController::suppressPassPresentation(bool animated)
{
    // The base class's viewWillAppear runs first, then automatic pass presentation is suppressed
    // each time the screen appears.
    platform::ui::ViewController::viewWillAppear(animated);
    PassKitHelper::suppressAutomaticPassPresentation();
}

std::shared_ptr<Window> MainController::presentationAnchor(const platform::WebAuthenticationSession&)
{
    // A view not loaded yet is in no window; asking must not load it.
    if (auto* window = isViewLoaded() ? view()->window() : nullptr)
        return std::static_pointer_cast<Window>(window->shared_from_this());
    if (auto key = Application::shared().keyWindow())
        return key;
    // Without any window a fresh one is returned, so the caller always gets an anchor.
    return std::make_shared<Window>();
}

void MainController::LoginClick()
{
    // Opens the menu list over this screen.
    presentMenuList(*this);
}

} // namespace tolven
