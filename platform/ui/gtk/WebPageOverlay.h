#pragma once

#include "platform/foundation/Clock.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/gtk/Viewport.h"
#include "platform/web/webkit/WebKitPageHost.h"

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
class WebPageOverlay final : public platform::WebKitPageHost {
public:
    explicit WebPageOverlay(GtkOverlay* overlay);
    ~WebPageOverlay() override;
    WebPageOverlay(const WebPageOverlay&) = delete;
    WebPageOverlay& operator=(const WebPageOverlay&) = delete;

    void adoptPage(GtkWidget* widget, View& pageView) override;
    void releasePage(GtkWidget* widget) override;

    // Moves every page to where its view shows at `now`, through `viewport`.
    void place(const Viewport& viewport, MonotonicTime now);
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

    GtkOverlay* overlay_;
    std::vector<Page> pages_;
    double zoom_ = 1;
};

} // namespace platform::ui
