/*
 * Sets up and runs the application in a desktop window. prepare starts a Broadway display only
 * when the environment names none. run installs the simulated phone, opens the GTK shell and the
 * WebKit engine, lets the engine accept the services' certificate and routes web sign-in sessions
 * through WebKit before handing control to runTolven. The display lives as long as the DesktopRun,
 * so the address printed in run stays usable for the whole run.
 */
#include "devstack/run/DesktopRun.h"

#include "devstack/run/ApplicationRun.h"
#include "devstack/run/StopSignalWatcher.h"

#include "platform/foundation/Console.h"
#include "platform/sim/SimulatedPhone.h"
#include "platform/ui/gtk/BroadwayDisplay.h"
#include "platform/ui/gtk/DesktopShell.h"
#include "platform/web/WebAuthenticationSession.h"
#include "platform/web/webkit/WebKitEngine.h"
#include "platform/web/webkit/WebKitWebAuthenticationSession.h"

namespace devstack {

std::unique_ptr<DesktopRun> DesktopRun::prepare(std::string& whyNot)
{
    std::unique_ptr<DesktopRun> desktop(new DesktopRun());
    // With a display already named in the environment, display_ stays empty and run prints no
    // browser address.
    if (!platform::ui::BroadwayDisplay::environmentHasDisplay()) {
        desktop->display_ = platform::ui::BroadwayDisplay::start(whyNot);
        // start has filled whyNot here; returning releases the half-built object through its
        // unique_ptr.
        if (!desktop->display_)
            return nullptr;
    }
    return desktop;
}

DesktopRun::~DesktopRun() = default;

int DesktopRun::run(const std::filesystem::path& serverCertificate, const std::string& username,
    const std::string& password, StopSignalWatcher& signals)
{
    // The phone's screen size comes before the window that shows it.
    platform::installSimulatedPhone();
    std::string whyNot;
    // A failure here or from the engine prints whyNot with the desktop prefix and gives exit
    // status 1.
    auto shell = platform::ui::DesktopShell::open(whyNot);
    if (!shell) {
        platform::console("desktop: " + whyNot);
        return 1;
    }
    auto engine = platform::WebKitEngine::start(whyNot);
    if (!engine) {
        platform::console("desktop: " + whyNot);
        return 1;
    }
    engine->allowServerCertificate(serverCertificate);
    // Set before runTolven, so any web sign-in the application starts during the run gets a WebKit
    // session.
    platform::WebAuthenticationSession::setFactory(platform::WebKitWebAuthenticationSession::factory());

    if (display_)
        platform::console("desktop: open " + display_->address() + " in a web browser to see the window");
    platform::console("desktop: sign in as " + username + " with the password " + password);
    platform::console("desktop: Ctrl+S takes a screenshot, Ctrl+R starts and stops a screen recording, Escape closes "
                      "the sign-in page");

    // Returns once the window closes or a signal stops the run; its status becomes the process's
    // exit status.
    const int status = runTolven(signals);
    platform::console(signals.wasSignalled() ? "desktop: interrupted" : "desktop: the window closed");
    // Resets the factory to an empty value once the run is over, undoing the setFactory call made
    // before it.
    platform::WebAuthenticationSession::setFactory({});
    return status;
}

} // namespace devstack
