#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

typedef struct _GtkWindow GtkWindow;

namespace platform::ui {

// The application on a desktop: one GTK window the size of the phone's
// screen (scaled to fit the monitor) that shows what the screen shows,
// drawn with the renderer's Cairo drawing straight into the window.
//
// It draws after a change to the tree (DisplayRevision.h) and plays
// animations on GTK's frame clock from their presentation values; with
// nothing changing it draws nothing and wakes for nothing. A click or touch
// is a tap through the toolkit's hit-testing, a drag scrolls or spins the
// picker under it (PointerTracker), and web pages lie over the drawn screen
// at their views' frames (WebPageOverlay). What is presented over a page's
// screen (an alert, a sheet, a cover window) is drawn over the pages instead
// of under them, and takes the clicks that land on it there. The window's
// focus is the scene's activity: losing it resigns active, regaining it
// becomes active, and minimising enters the background. Ctrl+S takes a screenshot, Ctrl+R
// starts and stops a screen recording, and Escape closes a sign-in page.
//
// GTK runs on the thread that opens the shell, which must also run the main
// queue (GLibScheduler; TestEnvironment in tests).
class DesktopShell {
public:
    // Starts GTK and opens the window. nullptr, with why in `whyNot`, when
    // GTK cannot open a display.
    static std::unique_ptr<DesktopShell> open(std::string& whyNot);
    ~DesktopShell();
    DesktopShell(const DesktopShell&) = delete;
    DesktopShell& operator=(const DesktopShell&) = delete;

    // What closing the window does; by default the application enters the
    // background and the main run loop stops.
    void setCloseHandler(std::function<void()> handler);

    GtkWindow* nativeWindow() const;
    // Pixels of the drawing area per point of the screen.
    double scale() const;
    // Frames drawn so far.
    std::uint64_t framesDrawn() const;
    // Nothing to draw: every change is drawn or queued to be, and no
    // animation is being played.
    bool isIdle() const;

    struct State;

private:
    explicit DesktopShell(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace platform::ui
