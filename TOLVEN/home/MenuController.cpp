/*
 * Implements the menu screen: it registers its class and outlets by storyboard name, styles and
 * wires its rows on load, and keeps the credential and the notice list current. On load the order
 * is credential, then view setup, then a notice request, and viewWillAppear sends the request too.
 * Notice answers and credential refreshes come back on the main queue through a weak reference, so
 * a screen freed in the meantime drops them. Row taps go to presentScreen, or for notices to
 * openNotices, which reads noti_dict as the latest answer left it.
 */
#include "TOLVEN/home/MenuController.h"

#include "TOLVEN/home/NotiController.h"
#include "TOLVEN/home/ViewHelpers.h"
#include "TOLVEN/signin/BackendServices.h"
#include "TOLVEN/signin/TokenManager.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/oidc/CredentialStore.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/interface/ClassRegistry.h"

namespace tolven {

using namespace platform::ui;

// Every outlet is held weakly, and the keys are the storyboard's names as spelled, version_lable
// included.
void MenuController::registerClass(ClassRegistry& registry)
{
    const std::string name = "MenuController";
    registry.registerViewController(name, [] { return std::make_shared<MenuController>(); });
    registry.registerOutlet(name, "userview", ClassRegistry::weakOutlet(&MenuController::userview));
    registry.registerOutlet(name, "notiview", ClassRegistry::weakOutlet(&MenuController::notiview));
    registry.registerOutlet(name, "parkingview", ClassRegistry::weakOutlet(&MenuController::parkingview));
    registry.registerOutlet(name, "backimg", ClassRegistry::weakOutlet(&MenuController::backimg));
    registry.registerOutlet(name, "baro_label", ClassRegistry::weakOutlet(&MenuController::baro_label));
    registry.registerOutlet(name, "user_label", ClassRegistry::weakOutlet(&MenuController::user_label));
    registry.registerOutlet(name, "noti_label", ClassRegistry::weakOutlet(&MenuController::noti_label));
    registry.registerOutlet(name, "parking_label", ClassRegistry::weakOutlet(&MenuController::parking_label));
    registry.registerOutlet(name, "version_lable", ClassRegistry::weakOutlet(&MenuController::version_lable));
}

void MenuController::viewDidLoad()
{
    restoreCredential();
    setupMenuView();
    fetchNotices();
}

void MenuController::viewWillAppear(bool)
{
    fetchNotices();
}

void MenuController::restoreCredential()
{
    // With no tokenid stored, the lookup still runs, on an empty id.
    std::string tokenId = platform::UserDefaults::standard().stringForKey("tokenid").value_or("");
    std::shared_ptr<platform::Credential> found;
    // Only OidcError is caught; it is logged, the screen keeps no credential, and the token
    // manager is left as it was.
    try {
        found = platform::CredentialStore::shared().findCredentialById(tokenId);
    } catch (const platform::OidcError& error) {
        platform::console("Token 검증 실패: " + error.localizedDescription());
        return;
    }
    // With no stored credential, nothing is set and credential_ stays null.
    if (!found)
        return;
    // The screen's copy comes first so its refresh is armed; the token manager then gets the same
    // credential at once, without waiting for a refresh.
    setCredential(found);
    TokenManager::shared().setCredential(found);
}

void MenuController::setCredential(std::shared_ptr<platform::Credential> credential)
{
    credential_ = std::move(credential);
    // A null credential clears the screen's copy and arms nothing.
    if (!credential_)
        return;
    credential_->enableAutomaticRefresh();
    // The callback holds only a weak reference, so a pending refresh does not keep the menu alive;
    // if the menu is gone, the token manager is not updated.
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    // The outcome is not read: success or not, the token manager gets the
    // credential as it now stands.
    credential_->refreshIfNearExpiry([weakSelf](const std::optional<platform::OidcError>&) {
        // The hop to the main queue keeps the read of credential_ and the token manager update on
        // the queue that runs this screen.
        platform::DispatchQueue::main().async([weakSelf] {
            if (auto self = std::static_pointer_cast<MenuController>(weakSelf.lock()))
                TokenManager::shared().setCredential(self->credential_);
        });
    });
}

void MenuController::setupMenuView()
{
    view()->setBackgroundColor(Color::white());
    // The three rows get the same bottom border, one point wide.
    for (const auto* item : { &userview, &notiview, &parkingview })
        withOutlet(
            *item, [](View& view) { addBorder(view.layer(), { RectEdge::bottom }, colorFromHex("#f0f0f0", 1), 1); });
    // Back goes to MainVC with a cross-dissolve; the other rows present with cover-vertical.
    withOutlet(backimg, [this](View& view) { addTapAction(view, *this, &MenuController::BackClick); });
    withOutlet(userview, [this](View& view) { addTapAction(view, *this, &MenuController::UserClck); });
    withOutlet(notiview, [this](View& view) { addTapAction(view, *this, &MenuController::NotiClck); });
    withOutlet(parkingview, [this](View& view) { addTapAction(view, *this, &MenuController::ParkingClck); });
    // Font sizes: 13 for the version, 20 for the title, 16 for the three row captions.
    withOutlet(version_lable, [](Label& label) { label.setFont(appFont(13)); });
    withOutlet(baro_label, [](Label& label) { label.setFont(appFont(20)); });
    for (const auto* caption : { &user_label, &noti_label, &parking_label })
        withOutlet(*caption, [](Label& label) { label.setFont(appFont(16)); });
}

void MenuController::fetchNotices()
{
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    // The body is decoded with NotiResponseDTO::decode and delivered on the main queue; a menu
    // freed before then ignores it.
    backend::noticeList(url)->onDecodedResponse<NotiResponseDTO>(
        platform::DispatchQueue::main(),
        [weakSelf](const platform::DataResponse<NotiResponseDTO>& response) {
            if (auto self = std::static_pointer_cast<MenuController>(weakSelf.lock()))
                self->handleNoticeResponse(response.result);
        },
        &NotiResponseDTO::decode);
}

void MenuController::handleNoticeResponse(const platform::HttpResult<NotiResponseDTO>& result)
{
    // On failure the old list is dropped, so openNotices then shows the empty-list sheet rather
    // than stale notices.
    if (!result) {
        platform::console("공지 조회 실패: " + result.error().description());
        noti_dict.clear();
        return;
    }
    // Each DTO entry becomes one NotiInfo, in order; for example, a reply with 3 entries gives a
    // 3-element noti_dict from one reserved allocation.
    std::vector<NotiInfo> notices;
    notices.reserve(result.value().content.size());
    for (const auto& notice : result.value().content)
        notices.emplace_back(notice);
    // The list is replaced whole, never merged.
    noti_dict = std::move(notices);
}

void MenuController::BackClick()
{
    presentScreen("MainVC", "MainController", ModalTransitionStyle::crossDissolve);
}

void MenuController::UserClck()
{
    presentScreen("UserVC", "UserViewController", ModalTransitionStyle::coverVertical);
}

void MenuController::NotiClck()
{
    openNotices();
}

void MenuController::ParkingClck()
{
    presentScreen("parkingVC", "ParkingController", ModalTransitionStyle::coverVertical);
}

void MenuController::presentScreen(
    const std::string& identifier, const std::string& screenClass, ModalTransitionStyle transition)
{
    // If the identifier yields no screen, or one whose className() differs, the tap does nothing;
    // for example, "UserVC" must give "UserViewController".
    auto screen = instantiateFullScreen<ViewController>(*this, identifier, transition);
    if (screen && screen->className() == screenClass)
        present(screen, false);
}

void MenuController::openNotices()
{
    // An empty list, whether there are no notices or a request failed or has not answered yet,
    // shows an action sheet with one confirm button instead of the list.
    if (noti_dict.empty()) {
        auto sheet = std::make_shared<AlertController>(
            "공지사항 안내", "공지된 내용이 없습니다.", AlertControllerStyle::actionSheet);
        sheet->addAction(std::make_shared<AlertAction>("확인", AlertActionStyle::defaultStyle));
        present(sheet, true);
        return;
    }
    if (auto notices = instantiateFullScreen<NotiController>(*this, "notiVC", ModalTransitionStyle::coverVertical)) {
        // The notices are handed over before present, so the list has them when it loads.
        notices->showNotices(noti_dict);
        present(notices, false);
    }
}

void presentMenuList(ViewController& screen)
{
    if (auto menu = instantiateFullScreen<MenuController>(screen, "MenuListVC", ModalTransitionStyle::coverVertical))
        screen.present(menu, false);
}

} // namespace tolven
