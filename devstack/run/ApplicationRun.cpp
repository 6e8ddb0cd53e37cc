/*
 * Registers the application's classes and, unless a stop signal has already come (then it returns
 * 0), runs the application's main loop with a one-element argv naming the program.
 */
#include "devstack/run/ApplicationRun.h"

#include "devstack/run/StopSignalWatcher.h"

#include "TOLVEN/AppDelegate.h"
#include "TOLVEN/ApplicationClasses.h"
#include "platform/ui/ApplicationMain.h"

namespace devstack {

int runTolven(StopSignalWatcher& signals)
{
    tolven::registerApplicationClasses();
    char name[] = "TOLVEN";
    char* argv[] = { name, nullptr };
    if (signals.wasSignalled())
        return 0;
    return platform::ui::applicationMain(1, argv, [] { return std::make_shared<tolven::AppDelegate>(); });
}

} // namespace devstack
