#include "devstack/run/MenuTour.h"

#include "TOLVEN/home/MenuController.h"
#include "TOLVEN/home/NotiContentController.h"
#include "TOLVEN/home/NotiController.h"
#include "TOLVEN/home/UserViewController.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/TableView.h"
#include "platform/ui/controls/TextView.h"

#include <memory>
#include <string>

namespace devstack {

namespace {

using namespace platform::ui;

// The screen on top once its presentation is over, when it is a `Screen`.
template<typename Screen>
std::shared_ptr<Screen> settled(Tour& tour)
{
    auto top = std::dynamic_pointer_cast<Screen>(tour.driver().topScreen());
    return top && !top->isBeingPresented() ? top : nullptr;
}

std::string textOf(const std::weak_ptr<Label>& outlet)
{
    auto label = outlet.lock();
    return label && label->text() ? *label->text() : std::string();
}

// A step that taps the view with `identifier`.
std::function<void(Tour&)> tapping(std::string identifier)
{
    return [identifier](Tour& tour) {
        if (!tour.driver().tap(tour.driver().find(identifier)))
            tour.fail("nothing to tap at \"" + identifier + "\"");
    };
}

} // namespace

std::vector<TourStep> menuTour()
{
    std::vector<TourStep> steps;

    steps.push_back({ "menu", tapping("menu"),
        [](Tour& tour) {
            auto menu = settled<tolven::MenuController>(tour);
            return menu && !menu->noti_dict.empty();
        },
        "5-menu.png",
        [](Tour& tour) {
            return "the menu has " + std::to_string(settled<tolven::MenuController>(tour)->noti_dict.size()) + " notices in";
        } });

    steps.push_back({ "notices", tapping("menu_notice"), [](Tour& tour) { return settled<tolven::NotiController>(tour) != nullptr; },
        "6-notices.png",
        [](Tour& tour) {
            auto table = settled<tolven::NotiController>(tour)->notiTableView.lock();
            return "the notice list shows " + std::to_string(table ? table->numberOfRows(0) : 0) + " rows";
        } });

    steps.push_back({ "notice",
        [](Tour& tour) {
            auto list = settled<tolven::NotiController>(tour);
            auto table = list ? list->notiTableView.lock() : nullptr;
            auto row = table ? table->cellForRow({ 0, 0 }) : nullptr;
            if (!tour.driver().tap(row.get()))
                tour.fail("the notice list has no first row to tap");
        },
        [](Tour& tour) { return settled<tolven::NotiContentController>(tour) != nullptr; }, "7-notice.png",
        [](Tour& tour) {
            auto notice = settled<tolven::NotiContentController>(tour);
            auto body = notice->content_txt.lock();
            std::string text = body ? body->text() : std::string();
            return "\"" + textOf(notice->noti_title) + "\", " + textOf(notice->updateAt_label) + ": "
                + text.substr(0, text.find('\n')) + " ...";
        } });

    steps.push_back({ "back to the notices", tapping("notice_back"),
        [](Tour& tour) { return settled<tolven::NotiController>(tour) != nullptr; }, {},
        [](Tour&) { return std::string("a new notice list with the same notices"); } });

    steps.push_back({ "back to the menu", tapping("notice_list_back"),
        [](Tour& tour) { return settled<tolven::MenuController>(tour) != nullptr; }, {},
        [](Tour&) { return std::string("a new menu, which asks for the notices again"); } });

    steps.push_back({ "user", tapping("menu_user"),
        [](Tour& tour) {
            auto user = settled<tolven::UserViewController>(tour);
            auto photo = user ? user->userImg.lock() : nullptr;
            return photo && photo->image() && !textOf(user->userName).empty();
        },
        "8-user.png",
        [](Tour& tour) {
            auto user = settled<tolven::UserViewController>(tour);
            return "the user screen shows " + textOf(user->userName) + ", " + textOf(user->groupText) + ", "
                + textOf(user->emailText) + " with the photo";
        } });

    steps.push_back({ "back to the menu again", tapping("user_back"),
        [](Tour& tour) { return settled<tolven::MenuController>(tour) != nullptr; }, {},
        [](Tour&) { return std::string("a new menu"); } });

    steps.push_back({ "back to the card", tapping("menu_back"),
        [](Tour& tour) {
            auto card = tour.driver().topScreen();
            auto* name = dynamic_cast<Label*>(tour.driver().find("profile_name"));
            return card && card->className() == "MainController" && !card->isBeingPresented() && name && name->text()
                && !name->text()->empty();
        },
        {}, [](Tour&) { return std::string("a new card screen, its employee record loaded again"); } });

    return steps;
}

} // namespace devstack
