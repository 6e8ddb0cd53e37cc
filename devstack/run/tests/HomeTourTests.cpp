#include "devstack/run/BundleWriter.h"
#include "devstack/run/DevstackServices.h"
#include "devstack/run/HomeTour.h"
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
// launched as the launcher launches it, played through to the card's back.
TEST(HomeTour, TheSeededEmployeeReachesTheCardAndADoorOpensForIt)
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
            devstack::BundleWriter(TOLVEN_RESOURCES_DIR).write(env.dataFolder() / "TOLVEN.app", services, settings.siteCardKey));
        platform::WebAuthenticationSession::setFactory(
            platform::HeadlessWebAuthenticationSession::factory({ settings.username, settings.password }));
        tolven::registerApplicationClasses();

        auto pictures = env.dataFolder() / "pictures";
        auto tour = std::make_shared<devstack::Tour>(devstack::homeTour(settings), pictures);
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
        for (const char* picture : { "1-sign-in.png", "2-registration.png", "3-card-front.png", "4-card-back.png" })
            EXPECT_TRUE(std::filesystem::exists(pictures / picture)) << picture;
        std::lock_guard lock(consoleMutex);
        EXPECT_NE(std::find(console.begin(), console.end(), "DoorReader door: granted card 2019012300000000 via advertisement"), console.end());
    }
    platform::ui::resetApplicationForTesting();
    platform::WebAuthenticationSession::setFactory({});
    platform::setConsoleSinkForTesting({});
}
