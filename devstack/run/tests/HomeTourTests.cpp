#include "devstack/run/BundleWriter.h"
#include "devstack/run/DevstackServices.h"
#include "devstack/run/HomeTour.h"
#include "devstack/run/MenuTour.h"
#include "devstack/run/ParkingTour.h"
#include "devstack/run/SiteCardKey.h"

#include "TOLVEN/AppDelegate.h"
#include "TOLVEN/ApplicationClasses.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/testing/Seams.h"
#include "platform/ui/Application.h"
#include "platform/web/WebAuthenticationSession.h"
#include "platform/web/headless/HeadlessWebAuthenticationSession.h"

#include <gtest/gtest.h>

#include <mutex>

// The run's tour in virtual time against the devstack: the application
// launched as the launcher launches it, played through to the card's back,
// the menu, the notices and the user screen, back to the card, and on to the
// parking fees and their order.
TEST(HomeTour, TheSeededEmployeeReachesTheCardADoorOpensForItTheMenuLeadsEverywhereAndTwoMonthsOfParkingAreOrdered)
{
    platform::TestEnvironment env;
    std::mutex consoleMutex;
    std::vector<std::string> console;
    platform::setConsoleSinkForTesting([&](std::string_view line) {
        std::lock_guard lock(consoleMutex);
        console.emplace_back(line);
    });
    platform::ui::resetApplicationForTesting();
    std::optional<int> ended;
    platform::ui::Application::shared().setTerminationHandler([&](int status) { ended = status; });
    {
        devstack::DevstackServices services(env.dataFolder(), 0);
        devstack::HomeTourSettings settings;
        settings.siteCardKey = devstack::makeSiteCardKey();
        settings.siteNumber = "2019012300000000";
        platform::Bundle::setMainBundlePath(
            devstack::BundleWriter(TOLVEN_RESOURCES_DIR)
                .write(env.dataFolder() / "TOLVEN.app", services, settings.siteCardKey));
        platform::WebAuthenticationSession::setFactory(
            platform::HeadlessWebAuthenticationSession::factory({ settings.username, settings.password }));
        tolven::registerApplicationClasses();

        auto pictures = env.dataFolder() / "pictures";
        auto steps = devstack::homeTour(settings);
        for (auto& step : devstack::menuTour())
            steps.push_back(std::move(step));
        for (auto& step : devstack::parkingTour())
            steps.push_back(std::move(step));
        auto tour = std::make_shared<devstack::Tour>(std::move(steps), pictures);
        std::optional<bool> succeeded;
        tour->start([&](bool outcome) { succeeded = outcome; });
        platform::ui::Application::shared().launch(std::make_shared<tolven::AppDelegate>());
        // Answers come from the services' threads; animations and the card's
        // ticks need the clock to move.
        for (int step = 0; step < 3000 && !succeeded; ++step) {
            if (!env.runUntil([&] { return succeeded.has_value(); }, std::chrono::milliseconds(5)))
                env.fastForwardBy(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(succeeded, true);
        EXPECT_FALSE(ended);
        for (const char* picture : { "1-sign-in.png", "2-registration.png", "3-card-front.png", "4-card-back.png",
                 "5-menu.png", "6-notices.png", "7-notice.png", "8-user.png", "9-parking.png", "10-parking-total.png" })
            EXPECT_TRUE(std::filesystem::exists(pictures / picture)) << picture;
        // The test's clock stands at 13:45 in Seoul: no blackout, so the order goes out.
        auto orders = services.gateway().feeOrders();
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(orders[0].form["amt"], 62500);
        std::lock_guard lock(consoleMutex);
        EXPECT_NE(std::find(console.begin(), console.end(),
                      "DoorReader door: granted card 2019012300000000 via advertisement"),
            console.end());
    }
    platform::ui::resetApplicationForTesting();
    platform::WebAuthenticationSession::setFactory({});
    platform::setConsoleSinkForTesting({});
}

TEST(Tour, StepsRunInOrderAndTheFirstThatDoesNotComeTrueInTimeEndsTheTour)
{
    platform::TestEnvironment env;
    std::vector<std::string> console;
    platform::setConsoleSinkForTesting([&](std::string_view line) { console.emplace_back(line); });
    std::vector<std::string> acted;
    bool opened = false;
    std::vector<devstack::TourStep> steps {
        { "open", [&](devstack::Tour&) { acted.push_back("open"); }, [&](devstack::Tour&) { return opened; }, {},
            [](devstack::Tour&) { return std::string("opened"); } },
        { "never", [&](devstack::Tour&) { acted.push_back("never"); }, [](devstack::Tour&) { return false; }, {}, {},
            std::chrono::seconds(1) },
        { "after", [&](devstack::Tour&) { acted.push_back("after"); }, [](devstack::Tour&) { return true; }, {}, {} },
    };
    auto tour = std::make_shared<devstack::Tour>(steps, env.dataFolder() / "pictures");
    std::optional<bool> succeeded;
    tour->start([&](bool outcome) { succeeded = outcome; });
    env.fastForwardBy(std::chrono::milliseconds(100));
    EXPECT_EQ(acted, std::vector<std::string> { "open" });
    opened = true;
    env.fastForwardBy(std::chrono::milliseconds(10));
    EXPECT_EQ(acted, (std::vector<std::string> { "open", "never" }));
    ASSERT_TRUE(console.size() >= 1);
    EXPECT_TRUE(console[0].starts_with("[1/3] open: opened (0.1")) << console[0];
    env.fastForwardBy(std::chrono::milliseconds(990));
    EXPECT_FALSE(succeeded);
    env.fastForwardBy(std::chrono::milliseconds(20));
    EXPECT_EQ(succeeded, false);
    EXPECT_EQ(acted.size(), 2u);
    EXPECT_NE(std::find(console.begin(), console.end(), "FAILED at never: not done within 1.00 s"), console.end());
    platform::setConsoleSinkForTesting({});
}
