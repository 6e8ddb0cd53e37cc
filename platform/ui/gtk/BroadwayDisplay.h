#pragma once

#include <memory>
#include <string>

namespace platform::ui {

// GTK's Broadway display for a process that has no other: gtk4-broadwayd
// listening on 127.0.0.1, whose web client at address() shows this process's
// windows in a web browser. Made before GTK starts, it points GTK at itself
// (GDK_BACKEND and BROADWAY_DISPLAY); the daemon stops with this object and
// also when the process ends.
class BroadwayDisplay {
public:
    // Whether the environment already names a display for GTK (X11, Wayland
    // or Broadway).
    static bool environmentHasDisplay();

    // Starts the daemon on the first free display number from
    // `firstDisplay` (display N serves its web client on port 8080 + N).
    // nullptr, with why in `whyNot`, when none could be started.
    static std::unique_ptr<BroadwayDisplay> start(std::string& whyNot, int firstDisplay = 5);
    ~BroadwayDisplay();
    BroadwayDisplay(const BroadwayDisplay&) = delete;
    BroadwayDisplay& operator=(const BroadwayDisplay&) = delete;

    int display() const { return display_; }
    int port() const { return 8080 + display_; }
    // The web client's address, "http://127.0.0.1:<port>/".
    std::string address() const;

private:
    BroadwayDisplay(int display, int pid)
        : display_(display)
        , pid_(pid)
    {
    }

    int display_;
    int pid_;
};

} // namespace platform::ui
