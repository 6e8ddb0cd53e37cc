#pragma once

#include "platform/foundation/Clock.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/gtk/Viewport.h"
#include "platform/web/webkit/WebKitPageHost.h"

#include <memory>
#include <optional>
#include <vector>

typedef struct _GtkOverlay GtkOverlay;

namespace platform::ui {

class View;

// The engine's pages over the drawn screen: each page's WebKitWebView is a
// child of the window's overlay, lying where its web view is on screen now
// (animations included) and taking input only while that view shows. A web
// view in no view tree at all (the browser sign-in's) covers the whole
// screen, as the phone's sign-in sheet does. Pages zoom with the screen, so
// they lay out at the phone's width. Installs itself as the engine's page
// host for its life. Main thread only.
//
// What is presented over a page's screen (an alert, a sheet, a window above
// it) must show over the page too: the overlay keeps `cover`, a child that
// draws it, above the pages in view trees (and under a page in none), and
// shows it only while something is presented over a shown page.
class WebPageOverlay final : public platform::WebKitPageHost {
public:
    WebPageOverlay(GtkOverlay* overlay, GtkWidget* cover);
    ~WebPageOverlay() override;
    WebPageOverlay(const WebPageOverlay&) = delete;
    WebPageOverlay& operator=(const WebPageOverlay&) = delete;

    void adoptPage(GtkWidget* widget, View& pageView) override;
    void releasePage(GtkWidget* widget) override;

    // Moves every page to where its view shows at `now`, through `viewport`,
    // and shows the cover when something is presented over a page.
    void place(const Viewport& viewport, MonotonicTime now);
    // The window's subview (a screen's view) holding the topmost shown page,
    // as of the last placement, when something is presented over it:
    // the cover draws what comes after it. nullptr otherwise.
    std::shared_ptr<const View> coveredScreen() const { return coveredScreen_.lock(); }
    // Closes the page that covers the screen as its window's close button
    // would; false when none does.
    bool closeCoveringPage();

    // Where `view` shows on the screen at `now`, in points: the whole screen
    // for a view in no tree, nothing while it or a view around it is hidden
    // or transparent, or its tree is in no window.
    static std::optional<Rect> placement(const View& view, MonotonicTime now);

private:
    struct Page {
        GtkWidget* widget;
        View* view;
        Rect area;
        bool shown = false;
    };
    static int childPosition(GtkOverlay* overlay, GtkWidget* widget, void* allocation, void* data);
    // Pages in a tree lie under the cover, a page in none over it.
    void stack(const Page& page);
    // The screen holding the topmost shown page in a tree, when something
    // shows over it at `now`.
    std::shared_ptr<const View> findCoveredScreen(MonotonicTime now) const;

    GtkOverlay* overlay_;
    GtkWidget* cover_;
    std::weak_ptr<const View> coveredScreen_;
    std::vector<Page> pages_;
    double zoom_ = 1;
};

} // namespace platform::ui
