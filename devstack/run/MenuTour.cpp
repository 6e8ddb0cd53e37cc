/*
 * Builds the menu tour's steps, each made of a name, an action, a readiness check, a screenshot
 * name and a callback that describes the screen. The steps walk from the card screen into the
 * menu, the notice list and one notice, back out, into the user screen, and back to the card. Each
 * step assumes the previous one left its named screen on top. Two helpers keep the steps short:
 * settledOn tests the top screen's class and that its presentation has finished, and tapping makes
 * an action that taps a view by identifier.
 */
#include "devstack/run/MenuTour.h"

#include "TOLVEN/signin/APISession.h"
#include "platform/net/HttpSession.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"

#include <memory>
#include <string>

namespace devstack {

namespace {

using namespace platform::ui;

// Whether the screen on top is of `className` and its presentation is over.
bool settledOn(Tour& tour, const std::string& className)
{
    auto top = tour.driver().topScreen();
    // Checking isBeingPresented keeps a screen that is still being presented from counting as
    // reached.
    return top && top->className() == className && !top->isBeingPresented();
}

// A step that taps the view with `identifier`.
std::function<void(Tour&)> tapping(std::string identifier)
{
    // identifier is captured by value, so the action stays valid after tapping returns.
    return [identifier](Tour& tour) {
        // When tap reports false, the tour fails with the identifier in its message.
        if (!tour.driver().tap(tour.driver().find(identifier)))
            tour.fail("nothing to tap at \"" + identifier + "\"");
    };
}

} // namespace

std::vector<TourStep> menuTour()
{
    std::vector<TourStep> steps;

    // The menu's notices have landed once nothing is on its way any more:
    // the list then opens rather than the sheet that says there are none.
    steps.push_back({ "menu", tapping("menu"),
        [](Tour& tour) { return settledOn(tour, "MenuController") && tolven::apiSession()->requestsInFlight() == 0; },
        "5-menu.png", [](Tour&) { return std::string("the menu opens and loads the notices"); } });

    // Waits for at least one notice_row, so the screenshot and the row count describe a loaded
    // list rather than an empty one.
    steps.push_back({ "notices", tapping("menu_notice"),
        [](Tour& tour) { return settledOn(tour, "NotiController") && !tour.driver().findAll("notice_row").empty(); },
        "6-notices.png",
        [](Tour& tour) {
            return "the notice list shows " + std::to_string(tour.driver().findAll("notice_row").size()) + " rows";
        } });

    steps.push_back({ "notice",
        [](Tour& tour) {
            auto rows = tour.driver().findAll("notice_row");
            // rows.empty() is tested before front(), which would be undefined on an empty list.
            if (rows.empty() || !tour.driver().tap(rows.front()))
                tour.fail("the notice list has no first row to tap");
        },
        [](Tour& tour) { return settledOn(tour, "NotiContentController"); }, "7-notice.png",
        [](Tour& tour) {
            auto text = tour.textOf("notice_body");
            // Only the body's first line goes into the description. With no newline, find returns
            // npos and substr keeps the whole body.
            return "\"" + tour.textOf("notice_title") + "\", " + tour.textOf("notice_date") + ": "
                + text.substr(0, text.find('\n')) + " ...";
        } });

    // The new NotiController is only checked by class here, not for rows.
    steps.push_back(
        { "back to the notices", tapping("notice_back"), [](Tour& tour) { return settledOn(tour, "NotiController"); },
            {}, [](Tour&) { return std::string("a new notice list with the same notices"); } });

    steps.push_back(
        { "back to the menu", tapping("notice_list_back"), [](Tour& tour) { return settledOn(tour, "MenuController"); },
            {}, [](Tour&) { return std::string("a new menu, which asks for the notices again"); } });

    steps.push_back({ "user", tapping("menu_user"),
        [](Tour& tour) {
            auto* photo = dynamic_cast<ImageView*>(tour.driver().find("user_photo"));
            // Besides the settled screen, this requires the photo's image and a non-empty
            // user_name before the screenshot.
            return settledOn(tour, "UserViewController") && photo && photo->image()
                && !tour.textOf("user_name").empty();
        },
        "8-user.png",
        [](Tour& tour) {
            return "the user screen shows " + tour.textOf("user_name") + ", " + tour.textOf("user_group") + ", "
                + tour.textOf("user_email") + " with the photo";
        } });

    steps.push_back(
        { "back to the menu again", tapping("user_back"), [](Tour& tour) { return settledOn(tour, "MenuController"); },
            {}, [](Tour&) { return std::string("a new menu"); } });

    steps.push_back({ "back to the card", tapping("menu_back"),
        [](Tour& tour) {
            auto card = tour.driver().topScreen();
            auto* name = dynamic_cast<Label*>(tour.driver().find("profile_name"));
            // This is the same test as settledOn on MainController, plus a profile_name label with
            // non-empty text, which is how the step tells that the record has loaded again.
            return card && card->className() == "MainController" && !card->isBeingPresented() && name && name->text()
                && !name->text()->empty();
        },
        {}, [](Tour&) { return std::string("a new card screen, its employee record loaded again"); } });

    return steps;
}

} // namespace devstack
