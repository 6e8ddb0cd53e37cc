#include "devstack/run/HomeTour.h"

#include "devstack/run/SimulatedDoor.h"

#include "lumitrex/MobileCard.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/ScrollView.h"

#include <memory>
#include <optional>

namespace devstack {

namespace {

using namespace std::chrono_literals;
using namespace platform::ui;

constexpr const char* registrationTitle = "로그인 안내";

// What the steps share: the door of the site and when it first opened.
struct HomeTourState {
    std::unique_ptr<SimulatedDoor> door;
    std::optional<platform::MonotonicTime> firstGrant;
    std::string grantedCard;
};

template<typename T> T* shown(Tour& tour, const std::string& identifier)
{
    return dynamic_cast<T*>(tour.driver().find(identifier));
}

// Whether the screens on the window include one of `className`, under
// whatever it presents.
bool onScreen(Tour& tour, const std::string& className)
{
    Window* window = tour.driver().window();
    for (auto screen = window ? window->rootViewController() : nullptr; screen;
         screen = screen->presentedViewController()) {
        if (screen->className() == className)
            return true;
    }
    return false;
}

} // namespace

std::vector<TourStep> homeTour(const HomeTourSettings& settings)
{
    auto state = std::make_shared<HomeTourState>();
    std::vector<TourStep> steps;

    steps.push_back({ "launch",
        [state, settings](Tour&) {
            // A real radio has no simulated door in front of it.
            if (settings.bluetoothAdapter)
                return;
            // The door stands on the air before the application makes its
            // Bluetooth managers, so the card advertises where it listens.
            state->door = std::make_unique<SimulatedDoor>(settings.siteCardKey, settings.siteNumber);
            state->door->setObserver([state](const AccessDecision& decision) {
                if (decision.granted && !state->firstGrant) {
                    state->firstGrant = platform::clock().monotonicNow();
                    state->grantedCard = decision.cardNumber;
                }
            });
        },
        [](Tour& tour) { return onScreen(tour, "ViewController"); }, "1-sign-in.png",
        [](Tour&) { return std::string("TOLVEN shows its sign-in screen"); } });

    steps.push_back({ "sign-in", {}, [](Tour& tour) { return onScreen(tour, "MainController"); }, {},
        [settings](Tour&) {
            return "signed in as " + settings.username + " in the browser; the home screen loads the employee record";
        } });

    steps.push_back({ "registration question", {},
        [](Tour& tour) {
            auto alert = tour.settledAlert();
            return alert && alert->title() == registrationTitle;
        },
        "2-registration.png",
        [](Tour&) { return std::string("this phone is not the card's yet; the user answers \"등록\""); } });

    steps.push_back({ "card",
        [](Tour& tour) {
            if (!tour.driver().tapAlertButton("등록"))
                tour.fail("the registration question has no button \"등록\"");
        },
        [](Tour& tour) {
            auto* photo = shown<ImageView>(tour, "profile_img");
            return !tour.settledAlert() && !tour.textOf("profile_name").empty() && photo && photo->image();
        },
        {}, [](Tour& tour) { return "the card's front shows " + tour.textOf("profile_name") + " with the photo"; } });

    if (settings.bluetoothAdapter) {
        // Every tick registers the advertisement anew: the card advertises
        // while BlueZ keeps taking it. The doors on the air decide for themselves.
        steps.push_back({ "advertising", {},
            [](Tour&) { return lumitrex::MobileCard::sharedInstance().isAdvertising(); }, "3-card-front.png",
            [adapter = *settings.bluetoothAdapter](
                Tour&) { return "the card advertises its identifiers through BlueZ on " + adapter; },
            5s });
    } else {
        // The front's picture waits for the door, so drawing it does not hold up the card.
        steps.push_back({ "door", {}, [state](Tour&) { return state->firstGrant.has_value(); }, "3-card-front.png",
            [state](Tour& tour) {
                return "the door reader accepted card " + state->grantedCard + " from its advertised identifiers, "
                    + std::to_string(
                        std::chrono::duration_cast<std::chrono::milliseconds>(*state->firstGrant - tour.startedAt())
                            .count())
                    + " ms after the launch";
            },
            5s });
    }

    steps.push_back({ "card back",
        [](Tour& tour) {
            auto* pages = shown<ScrollView>(tour, "card_pages");
            if (!pages)
                return tour.fail("the home screen shows no card pages");
            tour.driver().scroll(*pages, { pages->bounds().width(), 0 });
        },
        [](Tour& tour) {
            auto* dots = shown<PageControl>(tour, "page_control");
            return dots && dots->currentPage() == 1 && !tour.textOf("back_sabun_txt").empty();
        },
        "4-card-back.png",
        [](Tour& tour) {
            return tour.textOf("back_sabun") + " " + tour.textOf("back_sabun_txt") + ", "
                + tour.textOf("back_department") + " " + tour.textOf("back_department_text");
        } });

    return steps;
}

} // namespace devstack
