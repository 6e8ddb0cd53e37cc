#pragma once

#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

namespace platform::ui {
class ClassRegistry;
class ImageView;
class Label;
} // namespace platform::ui

namespace tolven {

// The signed-in employee's own details ("UserVC"): the round profile photo
// saved by the home screen and the session's name, employee number,
// department, rank and e-mail address, as they are when the screen loads.
// Back opens a new menu.
//
// Its state is its own: a user, a test or a tour sees it through its views.
class UserViewController final : public platform::ui::ViewController {
public:
    std::string className() const override { return "UserViewController"; }
    static void registerClass(platform::ui::ClassRegistry& registry);

private:
    void viewDidLoad() override;
    void setupUserView();
    void BackClick();

    std::weak_ptr<platform::ui::ImageView> backImg;
    std::weak_ptr<platform::ui::ImageView> userImg;
    std::weak_ptr<platform::ui::Label> userName;
    std::weak_ptr<platform::ui::View> userLayout;
    std::weak_ptr<platform::ui::Label> sabunText;
    std::weak_ptr<platform::ui::View> sabunLayout;
    std::weak_ptr<platform::ui::Label> groupText;
    std::weak_ptr<platform::ui::View> groupLayout;
    std::weak_ptr<platform::ui::Label> positionText;
    std::weak_ptr<platform::ui::View> positionLayout;
    std::weak_ptr<platform::ui::Label> emailText;
    std::weak_ptr<platform::ui::View> emailLayout;
    std::weak_ptr<platform::ui::Label> title_label;
    std::weak_ptr<platform::ui::Label> sabun_label;
    std::weak_ptr<platform::ui::Label> company;
    std::weak_ptr<platform::ui::Label> position;
    std::weak_ptr<platform::ui::Label> email;
};

} // namespace tolven
