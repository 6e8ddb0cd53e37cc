/*
 * Keeps each engine page's widget in a GtkOverlay at the rectangle where its view is drawn, and
 * answers the overlay's get-child-position with the area stored by the last place(). place()
 * recomputes zoom, areas and visibility from presentation values at one time and restacks the
 * pages around the cover. It then shows the cover when the screen of the topmost shown page has a
 * later sibling or window over it that shows. A hidden page stays mapped at opacity zero and
 * cannot be targeted, so it keeps laying out.
 */
#include "platform/ui/gtk/WebPageOverlay.h"

#include "platform/ui/DisplayRevision.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/render/Renderer.h"

#include <webkit/webkit.h>

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

// From a view's bounds coordinates to its superview's (the screen's for a
// window), as it is drawn at `now`.
Point toSuperviewAsShown(const View& view, Point point, MonotonicTime now)
{
    // The point is taken relative to the bounds' middle, transformed, then added to the presented
    // center. For example, bounds 0,0,100,50 with an identity transform and center 200,300 send
    // point 10,10 to 160,285.
    const Rect bounds = view.presentedBounds(now);
    const Point offset { point.x - bounds.midX(), point.y - bounds.midY() };
    const Point moved = view.presentedTransform(now).apply(offset);
    const Point center = view.presentedCenter(now);
    return { center.x + moved.x, center.y + moved.y };
}

// Shown at `now` or on its way: a presentation fading in counts from its start.
bool showsOrWillShow(const View& view, MonotonicTime now)
{
    // Either the model alpha or the presented opacity is enough. A view fading in from zero
    // counts, and so does one fading out that is still visible.
    return !view.isHidden() && (view.alpha() >= 0.01 || view.layer().presentedOpacity(now) >= 0.01);
}

} // namespace

WebPageOverlay::WebPageOverlay(GtkOverlay* overlay, GtkWidget* cover)
    : overlay_(overlay)
    , cover_(cover)
{
    // The cover starts hidden; place() shows it only when findCoveredScreen finds a screen.
    gtk_widget_set_visible(cover_, FALSE);
    g_signal_connect(overlay_, "get-child-position", G_CALLBACK(childPosition), this);
    // Registers as the engine's page host, so the engine calls adoptPage and releasePage.
    WebKitPageHost::install(this);
}

WebPageOverlay::~WebPageOverlay()
{
    // Unregisters only if this is still the installed host, leaving any later host in place.
    if (WebKitPageHost::installed() == this)
        WebKitPageHost::install(nullptr);
    // The get-child-position handler holds this as its data; disconnecting it keeps the overlay
    // from calling into a freed object.
    g_signal_handlers_disconnect_by_data(overlay_, this);
    // The pages keep their views; they get windows of their own no more.
    for (auto& page : pages_)
        gtk_overlay_remove_overlay(overlay_, page.widget);
}

void WebPageOverlay::adoptPage(GtkWidget* widget, View& pageView)
{
    // The area starts empty and shown starts false, so the first place() sets the area and runs
    // the show step when the view is placed.
    pages_.push_back({ widget, &pageView, {} });
    // Until its first placement, mapped but out of sight and out of reach.
    gtk_widget_set_opacity(widget, 0);
    gtk_widget_set_can_target(widget, FALSE);
    gtk_widget_set_can_focus(widget, FALSE);
    // Set to the current zoom here, because place() sets zoom on the pages only when the scale
    // changes.
    webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(widget), zoom_);
    gtk_overlay_add_overlay(overlay_, widget);
    // The shell places pages when the screen changes; a new page is such a change.
    noteDisplayChange();
}

void WebPageOverlay::releasePage(GtkWidget* widget)
{
    auto found = std::find_if(pages_.begin(), pages_.end(), [&](const Page& page) { return page.widget == widget; });
    // An unknown widget is ignored.
    if (found == pages_.end())
        return;
    pages_.erase(found);
    gtk_overlay_remove_overlay(overlay_, widget);
}

std::optional<Rect> WebPageOverlay::placement(const View& view, MonotonicTime now)
{
    // A view in no tree covers the whole screen.
    if (!view.superview())
        return Screen::main().bounds();
    const View* root = &view;
    // Walks up to the root and fails if the view or any ancestor is hidden or nearly transparent.
    // root ends at the topmost view.
    for (const View* v = &view; v; v = v->superview()) {
        if (v->isHidden() || v->layer().presentedOpacity(now) < 0.01)
            return std::nullopt;
        root = v;
    }
    // Only trees rooted in a Window are on screen.
    if (!dynamic_cast<const Window*>(root))
        return std::nullopt;
    const Rect bounds = view.presentedBounds(now);
    Point corners[4] = { { bounds.minX(), bounds.minY() }, { bounds.maxX(), bounds.minY() },
        { bounds.minX(), bounds.maxY() }, { bounds.maxX(), bounds.maxY() } };
    // Each corner is carried through every ancestor's presented geometry, the window's included,
    // and the box around all four is taken. A rotated or scaled view therefore gets the rectangle
    // that encloses it.
    for (auto& corner : corners) {
        for (const View* v = &view; v; v = v->superview())
            corner = toSuperviewAsShown(*v, corner, now);
    }
    return Rect::boundingBox(corners);
}

void WebPageOverlay::place(const Viewport& viewport, MonotonicTime now)
{
    bool moved = false;
    // Zoom follows the viewport's scale, so pages lay out at the phone's width; a scale of 0.5,
    // for example, sets zoom 0.5 on every page.
    if (viewport.scale != zoom_) {
        zoom_ = viewport.scale;
        for (auto& page : pages_)
            webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(page.widget), zoom_);
    }
    for (auto& page : pages_) {
        const auto where = placement(*page.view, now);
        // A page out of sight keeps its size, so that it lays out as it will show.
        const Rect area
            = where ? viewport.toArea(*where) : Rect { page.area.origin, viewport.toArea(page.view->bounds()).size };
        // Only a change in some area requeues allocation at the end.
        if (!(area == page.area)) {
            page.area = area;
            moved = true;
        }
        // Opacity, targeting and focus switch together, and only when shown changes.
        if (where.has_value() != page.shown) {
            page.shown = where.has_value();
            gtk_widget_set_opacity(page.widget, page.shown ? 1 : 0);
            gtk_widget_set_can_target(page.widget, page.shown);
            gtk_widget_set_can_focus(page.widget, page.shown);
        }
    }
    // Every page is restacked on each placement, since a page may have joined or left a tree.
    for (const auto& page : pages_)
        stack(page);
    auto covered = findCoveredScreen(now);
    coveredScreen_ = covered;
    // coveredScreen_ is held weakly, so coveredScreen() yields nullptr once that view is gone.
    gtk_widget_set_visible(cover_, covered != nullptr);
    // Queuing an allocation makes GTK call childPosition again and pick up the new areas.
    if (moved)
        gtk_widget_queue_allocate(GTK_WIDGET(overlay_));
}

void WebPageOverlay::stack(const Page& page)
{
    const bool wantsAbove = !page.view->superview();
    bool above = false;
    // Scans the siblings after the cover to learn whether the page now sits above it.
    for (GtkWidget* w = gtk_widget_get_next_sibling(cover_); w && !above; w = gtk_widget_get_next_sibling(w))
        above = w == page.widget;
    if (above != wantsAbove)
        gtk_widget_insert_before(page.widget, GTK_WIDGET(overlay_), wantsAbove ? nullptr : cover_);
}

std::shared_ptr<const View> WebPageOverlay::findCoveredScreen(MonotonicTime now) const
{
    const auto windows = Renderer::windowsOnScreen();
    // Orders by window first and subview index second through the defaulted <=>, so any subview of
    // a later window beats every subview of an earlier one.
    struct Position {
        std::size_t window;
        std::size_t subview;
        auto operator<=>(const Position&) const = default;
    };
    std::optional<Position> top;
    for (const auto& page : pages_) {
        if (!page.shown || !page.view->superview())
            continue;
        const View* screen = page.view;
        // Climbs to the direct child of the root, which is the window's subview that holds the
        // page.
        while (screen->superview() && screen->superview()->superview())
            screen = screen->superview();
        const View* window = screen->superview();
        auto w = std::find_if(
            windows.begin(), windows.end(), [&](const auto& candidate) { return candidate.get() == window; });
        // Windows the renderer does not list, and screens no longer among their window's subviews,
        // are skipped.
        if (w == windows.end())
            continue;
        const auto& siblings = window->subviews();
        auto s = std::find_if(
            siblings.begin(), siblings.end(), [&](const auto& sibling) { return sibling.get() == screen; });
        if (s == siblings.end())
            continue;
        const Position at { static_cast<std::size_t>(w - windows.begin()),
            static_cast<std::size_t>(s - siblings.begin()) };
        // For example, pages at positions (0,3) and (1,0) leave (1,0) as top.
        top = top ? std::max(*top, at) : at;
    }
    if (!top)
        return nullptr;
    const auto& siblings = windows[top->window]->subviews();
    // Something is presented over the page when a later subview of the same window, or any later
    // window, shows or will show.
    const bool presentedOver = std::any_of(siblings.begin() + static_cast<std::ptrdiff_t>(top->subview) + 1,
        siblings.end(), [&](const auto& sibling) { return showsOrWillShow(*sibling, now); });
    const bool windowOver = std::any_of(windows.begin() + static_cast<std::ptrdiff_t>(top->window) + 1, windows.end(),
        [&](const auto& window) { return showsOrWillShow(*window, now); });
    if (!presentedOver && !windowOver)
        return nullptr;
    return siblings[top->subview];
}

bool WebPageOverlay::closeCoveringPage()
{
    // The most recently adopted page that has no superview is the one closed.
    for (auto it = pages_.rbegin(); it != pages_.rend(); ++it) {
        if (!it->view->superview()) {
            // What WebKit's own close signal tells the page's web view.
            g_signal_emit_by_name(it->widget, "close");
            return true;
        }
    }
    return false;
}

int WebPageOverlay::childPosition(GtkOverlay*, GtkWidget* widget, void* allocation, void* data)
{
    auto* self = static_cast<WebPageOverlay*>(data);
    for (const auto& page : self->pages_) {
        if (page.widget != widget)
            continue;
        auto* rectangle = static_cast<GdkRectangle*>(allocation);
        rectangle->x = static_cast<int>(std::lround(page.area.minX()));
        rectangle->y = static_cast<int>(std::lround(page.area.minY()));
        // Width and height are rounded and kept at least one pixel; an area 0.3 wide, for example,
        // gets width 1.
        rectangle->width = std::max(1, static_cast<int>(std::lround(page.area.width())));
        rectangle->height = std::max(1, static_cast<int>(std::lround(page.area.height())));
        return TRUE;
    }
    // FALSE leaves other children, such as the cover, to the overlay's default placement.
    return FALSE;
}

} // namespace platform::ui
