#pragma once

#include "TOLVEN/home/records/NotiInfo.h"
#include "TOLVEN/signin/URLList.h"

#include "platform/net/HttpResult.h"
#include "platform/oidc/Credential.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::ui {
class ClassRegistry;
class ImageView;
class Label;
} // namespace platform::ui

namespace tolven {

struct NotiResponseDTO;

// The menu ("MenuListVC"), the hub between the card and the other screens.
// Loading restores the signed-in credential for the token manager; every
// showing asks for the notices again and keeps the last answer's list for
// the notice screens. Its taps present new screens; nothing is dismissed.
// Its state is its own: a user, a test or a tour sees it through its views.
class MenuController final : public platform::ui::ViewController {
public:
    std::string className() const override { return "MenuController"; }
    // The outlets and the class, under the names the storyboard uses.
    static void registerClass(platform::ui::ClassRegistry& registry);

private:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void BackClick();
    void UserClck();
    void NotiClck();
    void ParkingClck();

    void restoreCredential();
    void setupMenuView();
    void fetchNotices();
    void handleNoticeResponse(const platform::HttpResult<NotiResponseDTO>& result);
    void openNotices();

    // A present credential refreshes itself from now on and, when it expires
    // soon, at once; after that refresh the token manager gets this screen's
    // credential again.
    void setCredential(std::shared_ptr<platform::Credential> credential);

    std::weak_ptr<platform::ui::View> userview;
    std::weak_ptr<platform::ui::View> notiview;
    std::weak_ptr<platform::ui::View> parkingview;
    std::weak_ptr<platform::ui::ImageView> backimg;
    std::weak_ptr<platform::ui::Label> baro_label;
    std::weak_ptr<platform::ui::Label> user_label;
    std::weak_ptr<platform::ui::Label> noti_label;
    std::weak_ptr<platform::ui::Label> parking_label;
    // Its text is the storyboard's.
    std::weak_ptr<platform::ui::Label> version_lable;
    const URLList url;
    std::vector<NotiInfo> noti_dict;

    // Presents a new `identifier` screen full screen without animation when
    // the storyboard makes one of class `screenClass`.
    void presentScreen(
        const std::string& identifier, const std::string& screenClass, platform::ui::ModalTransitionStyle transition);

    std::shared_ptr<platform::Credential> credential_;
};

// Opens a new menu over `screen`, from its storyboard: cover-vertical, full
// screen, without animation. Nothing happens without a storyboard or menu.
void presentMenuList(platform::ui::ViewController& screen);

} // namespace tolven
