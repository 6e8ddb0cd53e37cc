#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform::ui {
class BroadwayDisplay;
}

namespace devstack {

class StopSignalWatcher;

// The launcher's --gui mode: the application in a desktop window instead of
// the tour, signing in on the identity provider's real page in WebKit.
class DesktopRun {
public:
    // Before GTK starts: a Broadway display on 127.0.0.1 when the
    // environment names no display. Nothing, with why in `whyNot`, when none
    // can be had. The main queue must already run on GLib's main context
    // (GLibScheduler).
    static std::unique_ptr<DesktopRun> prepare(std::string& whyNot);
    ~DesktopRun();

    // Opens the window and runs the application until the window closes or
    // a signal stops the run; `serverCertificate` is the services' (PEM).
    // The process's exit status.
    int run(const std::filesystem::path& serverCertificate, const std::string& username, const std::string& password,
        StopSignalWatcher& signals);

private:
    DesktopRun() = default;

    std::unique_ptr<platform::ui::BroadwayDisplay> display_;
};

} // namespace devstack
