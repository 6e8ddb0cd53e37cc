#pragma once

#include "TOLVEN/home/main_back.h"
#include "TOLVEN/home/main_front.h"
#include "TOLVEN/signin/URLList.h"
#include "TOLVEN/signin/records/APIResponse.h"

#include "platform/foundation/Mutex.h"
#include "platform/net/HttpResult.h"
#include "platform/oidc/Credential.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/ScrollView.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace lumitrex {
class MobileCard;
}

namespace platform {
class WebAuthenticationSession;
}

namespace platform::ui {
class ClassRegistry;
class Window;
} // namespace platform::ui

namespace tolven {

// The photo of the record's mobile ID: its download address, original file
// name and file id, each empty when the record has none.
struct PhotoDescription {
    std::string downloadURL;
    std::string fileName;
    std::string fileId;
};

// The home screen "MainVC", the digital staff ID card. Loading it runs the
// home road: the device identifier, the stored credential, the employee record
// (refreshing the credential first when its ID token is missing), the install
// report and the one-device check, which ends in the card set-up, in the
// re-registration question, in forced re-authentication, or in revocation,
// sign-out and the end of the process. The card set-up starts the access
// card, fills the two faces side by side in a paging scroll view and shows the
// profile photo, downloading it when its address changed.
//
// Everything runs on the main queue except one stretch: when the ID token was
// missing at load and the credential really had to be refreshed, the record
// request is built and sent from the identity-provider client's queue.
//
// Its state is its own: a user, a test or a tour sees the card through its views.
class MainController final : public platform::ui::ViewController, private platform::ui::ScrollViewDelegate {
public:
    // The company's own mail domain: an e-mail that contains it is an employee's.
    static constexpr const char* corporateEmailDomain = "brantwick.com";
    static constexpr const char* registrationQuestion = "앱 설치 후 재 설치를 하셨거나\n새로운 기기에서 로그인을 "
                                                        "하셨습니다.\n지금 로그인 한 사원증으로 등록 하시겠습니까?";
    // How long the revocations on the way out may take before the user is signed out anyway.
    static constexpr std::chrono::milliseconds revocationWait { 1000 };
    // Between signing out and the end of the process.
    static constexpr std::chrono::milliseconds exitDelay { 150 };

    MainController();

    std::string className() const override { return "MainController"; }
    // The screen and its outlets, under the names the storyboard uses.
    static void registerClass(platform::ui::ClassRegistry& registry);

    // Where a web-authentication session started from this screen shows its
    // page: the screen's window, else the key window, else a new window.
    std::shared_ptr<platform::ui::Window> presentationAnchor(const platform::WebAuthenticationSession& session);

    // A card face's drawn frame in `container`, and the face scaled down
    // (never up) and centred so that it fits the container.
    static platform::ui::Rect contentFrame(platform::ui::View& view, platform::ui::View& container);
    static void fitCardToScreen(platform::ui::View& view, platform::ui::View& container);

private:
    void viewDidLoad() override { loadMainScreen(); }
    void viewWillAppear(bool animated) override { suppressPassPresentation(animated); }
    void viewDidLayoutSubviews() override;
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

    // The load road.
    void loadMainScreen();
    std::string storedEmail() const;
    // Setting a present credential switches its automatic refresh on and asks
    // it to refresh when near expiry, then saves the credential state on the
    // main queue.
    void setCredential(std::shared_ptr<platform::Credential> credential);
    const std::shared_ptr<platform::Credential>& credential() const { return credential_; }
    void restoreCredential();
    void saveCredentialState();
    void logout();
    void getEmployee(const std::string& email, std::int64_t gubun);
    void handleUserInfoResponse(
        const platform::DataResponse<APIResponse<UserItem>>& response, const std::string& email, std::int64_t gubun);
    void installIfNeeded(const std::string& email);
    static std::optional<std::string> appVersion();
    void handleLoginCheckResult(
        bool registered, std::int64_t gubun, const UserItem& item, const PhotoDescription& photo);
    void confirmDeviceRegistration(std::int64_t gubun, const UserItem& item, const PhotoDescription& photo);
    void registerThisDevice(std::int64_t gubun, const UserItem& item, const PhotoDescription& photo);
    void handleUnauthorized();
    void presentForcedReauth();
    void suppressPassPresentation(bool animated);

    // The card and its faces.
    void setupCardAndPhoto(std::int64_t gubun, const UserItem& item, const PhotoDescription& photo);
    void activateMobileCard(const std::string& uid, const std::string& mid);
    void configureCardViews(std::int64_t gubun);
    void fillCardTexts(std::int64_t gubun);
    void downloadProfilePhoto(const std::string& address, const std::string& fileName, const std::string& fileId,
        const std::string& userToken);
    void loadProfileImage(const std::string& fileURL);
    void addPagingSubviews(bool rebuild);
    void fitCardFaces();
    void updatePage(int page);
    // The menu image's tap.
    void LoginClick();

    // The ID token of the current credential, sent as "login-token". Guarded,
    // since the one stretch off the main queue writes it.
    std::optional<std::string> idToken() const;
    void setIdToken(std::optional<std::string> token);

    URLList url;
    std::shared_ptr<main_front> frontView;
    std::shared_ptr<main_back> backView;
    std::shared_ptr<platform::ui::View> frontContainer;
    std::shared_ptr<platform::ui::View> backContainer;
    bool didAddPagingSubviews = false;
    platform::ui::ConstraintList pagingConstraints;
    // The eight constraints that hold each face to its container.
    platform::ui::ConstraintList faceConstraints;
    bool didAddMenuTap = false;
    bool needsFitToScreen = false;
    platform::ui::Rect lastScrollBounds;
    std::weak_ptr<platform::ui::PageControl> pageControl;
    std::weak_ptr<platform::ui::ScrollView> scollView;
    std::weak_ptr<platform::ui::ImageView> menuView;
    lumitrex::MobileCard& mobileCard;

    std::shared_ptr<MainController> self() { return std::static_pointer_cast<MainController>(shared_from_this()); }
    std::weak_ptr<MainController> weakSelf() { return self(); }
    void logoutAndExit(const std::shared_ptr<bool>& signedOut);
    void handlePhotoDownload(
        const std::optional<platform::HttpClientError>& error, const std::filesystem::path& destination);

    mutable platform::Mutex idTokenMutex_;
    std::optional<std::string> idToken_ GUARDED_BY(idTokenMutex_);
    std::shared_ptr<platform::Credential> credential_;
};

} // namespace tolven
