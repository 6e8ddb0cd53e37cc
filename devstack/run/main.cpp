// Runs the application's main job on the devstack: the outside services on
// 127.0.0.1, a main bundle pointing at them, and the application itself with
// a user's tour of it (or, with --serve, the services alone until
// interrupted; with --gui, the application in a window for a person).
#include "devstack/run/ApplicationRun.h"
#include "devstack/run/BundleWriter.h"
#include "devstack/run/DataFolder.h"
#include "devstack/run/DesktopRun.h"
#include "devstack/run/DevstackServices.h"
#include "devstack/run/HomeTour.h"
#include "devstack/run/MenuTour.h"
#include "devstack/run/ParkingTour.h"
#include "devstack/run/PaymentTour.h"
#include "devstack/run/RunOptions.h"
#include "devstack/run/SiteCardKey.h"
#include "devstack/run/StopSignalWatcher.h"

#include "platform/bluetooth/bluez/BluezRadio.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/glib/GLibScheduler.h"
#include "platform/location/bluez/BluezLocationServices.h"
#include "platform/sim/SimulatedPhone.h"
#include "platform/web/WebAuthenticationSession.h"
#include "platform/web/headless/HeadlessWebAuthenticationSession.h"
#include "platform/web/webkit/WebKitEngine.h"

#include <sys/resource.h>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

int serveUntilStopped(devstack::StopSignalWatcher& signals)
{
    platform::console("serving until Ctrl-C or SIGTERM");
    if (!signals.wasSignalled())
        platform::RunLoop::main().run();
    platform::console("stopping");
    return 0;
}

// The card key the application makes of an employee number: padded with
// "0" to 16 characters.
std::string cardKeyOf(const std::string& employeeNumber)
{
    return employeeNumber.size() < 16 ? employeeNumber + std::string(16 - employeeNumber.size(), '0') : employeeNumber;
}

std::string peakMemoryText()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux counts the peak resident size in kilobytes.
    return std::to_string(usage.ru_maxrss / 1024) + " MB";
}

// The payment page runs on WebKitGTK when a display can be opened (scripts/run
// starts one when there is none); without, the tour ends once the page opens.
bool startWebEngine(const devstack::DevstackServices& services)
{
    std::string whyNot;
    auto engine = platform::WebKitEngine::start(whyNot);
    if (!engine) {
        platform::console("web engine: " + whyNot + " The tour ends where the payment page opens.");
        return false;
    }
    return engine->allowServerCertificate(services.certificates().certificateFile);
}

// Runs TOLVEN as its own entry does, with the seeded employee touring it.
int runApplication(const devstack::DevstackServices& services, const std::string& siteCardKey,
    std::optional<std::string> adapter, const std::filesystem::path& pictures, devstack::StopSignalWatcher& signals)
{
    devstack::HomeTourSettings settings;
    settings.siteCardKey = siteCardKey;
    settings.bluetoothAdapter = std::move(adapter);
    auto directory = devstack::BackendDirectory::seeded();
    auto* employee = directory.byEmail(settings.username);
    settings.siteNumber = cardKeyOf(employee ? employee->employeeNumber : "");
    platform::WebAuthenticationSession::setFactory(
        platform::HeadlessWebAuthenticationSession::factory({ settings.username, settings.password }));

    auto steps = devstack::homeTour(settings);
    for (auto& step : devstack::menuTour())
        steps.push_back(std::move(step));
    for (auto& step : devstack::parkingTour())
        steps.push_back(std::move(step));
    if (startWebEngine(services)) {
        for (auto& step :
            devstack::paymentTour(services.paymentGateway().baseUrl() + devstack::PaymentGateway::cardPagePath))
            steps.push_back(std::move(step));
    }
    auto tour = std::make_shared<devstack::Tour>(std::move(steps), pictures);
    std::optional<bool> succeeded;
    // Queued before the application's launch, so the tour sees it from its start.
    platform::DispatchQueue::main().async([&] {
        tour->start([&](bool outcome) {
            succeeded = outcome;
            platform::RunLoop::main().stop();
        });
    });
    platform::installSimulatedPhone();
    const int status = devstack::runTolven(signals);
    if (!succeeded)
        platform::console(signals.wasSignalled()
                ? "tour: interrupted"
                : "tour: the application ended the process with status " + std::to_string(status));
    platform::console("peak memory: " + peakMemoryText());
    return succeeded.value_or(false) ? 0 : 1;
}

int run(const devstack::RunOptions& options, devstack::StopSignalWatcher& signals)
{
    // Its display first: the launcher ends at once when none can be had.
    std::unique_ptr<devstack::DesktopRun> desktop;
    if (options.gui) {
        std::string whyNot;
        if (!(desktop = devstack::DesktopRun::prepare(whyNot))) {
            std::cerr << "tolven-devstack: " << whyNot << "\n";
            return 1;
        }
    }
    devstack::DataFolder dataFolder(options.dataFolder, options.keep);
    // Everything the application keeps (user defaults, keychain, documents)
    // stays inside this run's folder.
    platform::setDataRoot(dataFolder.path() / "data");

    devstack::DevstackServices services(dataFolder.path(), options.portBase);
    services.printAddresses();

    auto siteCardKey = devstack::makeSiteCardKey();
    auto bundle
        = devstack::BundleWriter(TOLVEN_RESOURCES_DIR).write(dataFolder.path() / "TOLVEN.app", services, siteCardKey);
    platform::Bundle::setMainBundlePath(bundle);
    platform::console("main bundle: " + bundle.string());
    platform::console(std::string("data folder: ") + dataFolder.path().string()
        + (dataFolder.isRemovedAtExit() ? " (removed at exit)" : ""));

    int status = 0;
    if (options.serve) {
        status = serveUntilStopped(signals);
    } else {
        // The simulated radio unless a BlueZ adapter is asked for and there.
        auto adapter = options.adapter ? options.adapter : platform::bluetoothAdapterChoice(0, nullptr);
        if (adapter && !platform::installBluezRadio(*adapter))
            adapter.reset();
        if (desktop) {
            devstack::HomeTourSettings user;
            status = desktop->run(services.certificates().certificateFile, user.username, user.password, signals);
        } else {
            platform::console("pictures: " + dataFolder.pictures().string()
                + (dataFolder.isRemovedAtExit() ? " (kept at exit)" : ""));
            status = runApplication(services, siteCardKey, adapter, dataFolder.pictures(), signals);
        }
    }
    services.stop();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    std::string problem;
    auto options = devstack::RunOptions::parse(std::vector<std::string>(argv + 1, argv + argc), problem);
    if (!options) {
        std::cerr << "tolven-devstack: " << problem << "\n" << devstack::RunOptions::usage();
        return 2;
    }
    if (options->help) {
        std::cout << devstack::RunOptions::usage();
        return 0;
    }

    // The main queue on GLib's main context, where the web engine's events arrive;
    // installed before anything is posted there.
    static platform::GLibScheduler mainContextScheduler;
    platform::installScheduler(&mainContextScheduler);

    // Before any other thread starts, so that only the watcher takes the signals.
    devstack::StopSignalWatcher signals([] {
        platform::DispatchQueue::main().async([] { platform::RunLoop::main().stop(); });
        platform::RunLoop::main().stop();
    });
    try {
        return run(*options, signals);
    } catch (const std::exception& error) {
        std::cerr << "tolven-devstack: " << error.what() << "\n";
        return 1;
    }
}
