#pragma once

#include "TOLVEN/home/records/NotiInfo.h"

#include "platform/ui/ViewController.h"
#include "platform/ui/controls/TextView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {
class ClassRegistry;
class Layer;
class ImageView;
class Label;
} // namespace platform::ui

namespace tolven {

// One notice ("notiContent"): its title, date, author and its HTML body as
// plain text, which scrolls when it is longer than the screen and cannot be
// edited. Back opens a new notice list with the same list, animated.
//
// Its state is its own: a user, a test or a tour sees it through its views.
class NotiContentController final : public platform::ui::ViewController, private platform::ui::TextViewDelegate {
public:
    std::string className() const override { return "NotiContentController"; }
    static void registerClass(platform::ui::ClassRegistry& registry);

    // The list the notice came from and the notice, handed over by the list
    // screen before this one loads.
    void showNotice(std::optional<std::vector<NotiInfo>> notices, std::optional<NotiInfo> notice)
    {
        noti_dict = std::move(notices);
        noti = std::move(notice);
    }

private:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void setupUI();
    void presentNoticeList();

    std::weak_ptr<platform::ui::ImageView> back_btn;
    std::weak_ptr<platform::ui::Label> noti_title;
    std::weak_ptr<platform::ui::Label> updateAt_label;
    std::weak_ptr<platform::ui::Label> updateUser_label;
    std::weak_ptr<platform::ui::TextView> content_txt;
    std::weak_ptr<platform::ui::View> title_layout;
    std::weak_ptr<platform::ui::Label> notiContent_title;
    // Set through showNotice().
    std::optional<std::vector<NotiInfo>> noti_dict;
    std::optional<NotiInfo> noti;

    static constexpr double titleUnderlineThickness = 0.5;
    std::weak_ptr<platform::ui::Layer> titleUnderline_;
};

} // namespace tolven
