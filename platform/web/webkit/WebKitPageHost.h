#pragma once

typedef struct _GtkWidget GtkWidget;

namespace platform {

namespace ui {
class View;
}

// Where the engine's pages show. Without a host each page has a GTK window
// of its own; a desktop shell installs one to lay the pages over the screen
// it draws, each at its view's frame. Main thread only.
class WebKitPageHost {
public:
    virtual ~WebKitPageHost() = default;

    // A page made while the host is installed: the host parents `widget` (a
    // WebKitWebView) and shows it where `pageView` is on screen. `pageView`
    // outlives the page.
    virtual void adoptPage(GtkWidget* widget, ui::View& pageView) = 0;
    // The page goes: the host lets go of `widget`.
    virtual void releasePage(GtkWidget* widget) = 0;

    static WebKitPageHost* installed();
    // nullptr removes the host; pages made from then on get windows again.
    static void install(WebKitPageHost* host);
};

} // namespace platform
