/*
 * Shows the application's screen in a GTK window. A drawing area renders the screen scaled to fit,
 * and an overlay above it holds web pages plus a cover area that draws what is presented over
 * them. Gesture and shortcut controllers feed pointer and key input back to the application. All
 * widgets and bookkeeping live in one State that open() builds and the destructor tears down, and
 * every GTK callback receives that State as its user data. A custom GSource on the default main
 * context watches displayRevision() and nextAnimationFrameTime(): when either calls for it, sync()
 * places the pages and queues a redraw, and a frame-clock tick callback keeps drawing while an
 * animation is due.
 */
#include "platform/ui/gtk/DesktopShell.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/DisplayRevision.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/gtk/PointerTracker.h"
#include "platform/ui/gtk/SelectiveDrawingArea.h"
#include "platform/ui/gtk/Viewport.h"
#include "platform/ui/gtk/WebPageOverlay.h"
#include "platform/ui/render/Renderer.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace platform::ui {

namespace {

// Room the monitor keeps for the window's title bar and the desktop's panels.
constexpr int monitorMarginHeight = 96;
// Subtracted from the monitor's width before fitting, as monitorMarginHeight is from its height.
constexpr int monitorMarginWidth = 32;
// The least the screen shrinks to on a small monitor.
constexpr double smallestScale = 0.3;

// Reads CFBundleName from the main bundle's info dictionary. A missing or empty name, or one that
// get<std::string>() gives no string for, falls back to a fixed default.
std::string applicationName()
{
    auto name = Bundle::main().objectForInfoDictionaryKey("CFBundleName");
    auto* text = name ? name->get<std::string>() : nullptr;
    return text && !text->empty() ? *text : std::string("TOLVEN");
}

// Pixels per point that let the whole screen fit on the first monitor, at most one.
double fittingScale(GdkDisplay* display)
{
    const Size screen = Screen::main().bounds().size;
    GListModel* monitors = gdk_display_get_monitors(display);
    // g_list_model_get_item returns a new reference, released once the geometry has been read;
    // with no monitor the scale stays at 1.
    auto* monitor = monitors ? static_cast<GdkMonitor*>(g_list_model_get_item(monitors, 0)) : nullptr;
    if (!monitor)
        return 1;
    GdkRectangle geometry {};
    gdk_monitor_get_geometry(monitor, &geometry);
    g_object_unref(monitor);
    // Takes the smaller ratio of room to screen size, capped at 1. Example: a 1920×1080 monitor
    // and an 800×1200-point screen give min(1, (1080−96)/1200 = 0.82, (1920−32)/800 = 2.36) =
    // 0.82.
    const double scale = std::min({ 1.0, (geometry.height - monitorMarginHeight) / screen.height,
        (geometry.width - monitorMarginWidth) / screen.width });
    return std::max(scale, smallestScale);
}

} // namespace

// Callbacks, the display source and the lambdas hold raw pointers to this State, so the destructor
// removes all of them before the State is freed.
struct DesktopShell::State {
    // Holds the reference taken with g_object_ref_sink in open(), released after
    // gtk_window_destroy in the destructor.
    GtkWindow* window = nullptr;
    GtkOverlay* overlay = nullptr;
    GtkWidget* area = nullptr;
    // What is presented over a web page, drawn over the page's widget.
    GtkWidget* cover = nullptr;
    // Places web pages over the area; reset in the destructor before the window is destroyed.
    std::unique_ptr<WebPageOverlay> pages;
    PointerTracker pointer;
    // Widget coordinates where the drag began; GTK reports later drag positions as offsets from
    // this point.
    Point dragStart;
    // The custom source whose dispatch calls sync(); destroyed and unreferenced in the destructor.
    GSource* displaySource = nullptr;
    // Id of the tick callback while the frame clock drives an animation, otherwise 0; prepare()
    // leaves animation timing to it while it is set.
    guint tick = 0;
    // The revision last handed to GTK to draw; none at first.
    std::uint64_t syncedRevision = std::numeric_limits<std::uint64_t>::max();
    // Incremented by draw() and read by framesDrawn().
    std::uint64_t frames = 0;
    // Run on the window's close request; open() sets a default that sends the application to the
    // background and stops the main run loop.
    std::function<void()> closeHandler;
    // Observer for screen capture changes; the destructor removes it first.
    NotificationCenter::Token capturedToken = 0;
    // Set when the window is realized; its state notifications report minimising.
    GdkSurface* surface = nullptr;

    // Recomputed from the area's current pixel size on every call, so it follows window resizes.
    Viewport viewport() const
    {
        return Viewport::fitting(Screen::main().bounds().size, gtk_widget_get_width(area), gtk_widget_get_height(area));
    }

    // Turns widget coordinates into screen points through the current viewport.
    Point screenPoint(double x, double y) const { return viewport().toScreen(x, y); }

    bool animationDueNow() const
    {
        // True when an animation frame is scheduled at or before now; a delayed animation stays
        // false until its start time.
        auto next = nextAnimationFrameTime();
        return next && *next <= clock().monotonicNow();
    }

    // Hands what changed to GTK: the pages move, a frame is queued, and the
    // frame clock plays an animation that has begun.
    void sync()
    {
        // The revision is recorded before drawing, so a change made during placePagesAndDraw shows
        // up as a new difference for the display source.
        syncedRevision = displayRevision();
        placePagesAndDraw();
        // Registers at most one tick callback, since tick is nonzero while one exists.
        if (!tick && animationDueNow())
            tick = gtk_widget_add_tick_callback(area, frameTick, this, nullptr);
    }

    void placePagesAndDraw()
    {
        // Pages are placed with the same viewport and clock time as the frame being queued.
        pages->place(viewport(), clock().monotonicNow());
        gtk_widget_queue_draw(area);
        // The cover is redrawn only while it is visible.
        if (gtk_widget_get_visible(cover))
            gtk_widget_queue_draw(cover);
    }

    static gboolean frameTick(GtkWidget*, GdkFrameClock*, gpointer data)
    {
        auto* state = static_cast<State*>(data);
        state->placePagesAndDraw();
        // This frame shows the end of the last animation, or a delayed one
        // begins later: the display source wakes for it then.
        if (!state->animationDueNow()) {
            // Clearing tick hands timing back to the display source for the next change or
            // animation start; G_SOURCE_REMOVE unregisters this callback.
            state->tick = 0;
            return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
    }

    // Sets `cr` to draw the screen in its points, fitted into the area's
    // `width` and `height`, and gives the renderer for the area's pixels.
    static Renderer fitScreen(GtkDrawingArea* area, cairo_t* cr, int width, int height)
    {
        const Viewport viewport = Viewport::fitting(Screen::main().bounds().size, width, height);
        // Translate, then scale: screen point (px, py) is drawn at (x + px·scale, y + py·scale) in
        // the widget.
        cairo_translate(cr, viewport.x, viewport.y);
        cairo_scale(cr, viewport.scale, viewport.scale);
        // Device pixels per point are the viewport scale times the widget's scale factor, so 0.5 ×
        // 2 = 1 on a doubled display.
        return Renderer(viewport.scale * gtk_widget_get_scale_factor(GTK_WIDGET(area)));
    }

    static void draw(GtkDrawingArea* area, cairo_t* cr, int width, int height, gpointer data)
    {
        auto* state = static_cast<State*>(data);
        // Counts every draw call, whether or not anything changed.
        ++state->frames;
        // Around the screen when the window is not the screen's shape.
        cairo_set_source_rgb(cr, 0.12, 0.12, 0.12);
        cairo_paint(cr);
        const Renderer renderer = fitScreen(area, cr, width, height);
        // While a page covers the screen, this area draws only what lies below the covered view,
        // and drawCover draws the rest on the widget above the page.
        if (auto covered = state->pages ? state->pages->coveredScreen() : nullptr)
            renderer.drawScreenBelow(cr, *covered);
        else
            renderer.drawScreen(cr);
    }

    static void drawCover(GtkDrawingArea* area, cairo_t* cr, int width, int height, gpointer data)
    {
        auto* state = static_cast<State*>(data);
        // With no covered screen the cover draws nothing.
        if (auto covered = state->pages ? state->pages->coveredScreen() : nullptr)
            fitScreen(area, cr, width, height).drawScreenAbove(cr, *covered);
    }

    // The cover takes the pointer where a tap lands on what it draws; a tap
    // on the covered screen goes on to the page, or to the drawn screen.
    bool coverTakes(double x, double y) const
    {
        auto covered = pages ? pages->coveredScreen() : nullptr;
        auto window = Application::shared().keyWindow();
        if (!covered || !window)
            return false;
        // A hit outside the covered view's subtree lands on what the cover draws, so the cover
        // keeps the tap; a hit inside that subtree, or no hit at all, lets the tap through.
        const View* hit = window->hitTest(screenPoint(x, y));
        return hit && !hit->isDescendantOf(*covered);
    }

    // The window's focus and its minimised state as the application's activity.
    void updateActivity()
    {
        auto& application = Application::shared();
        // Before the launch the application decides for itself.
        if (application.connectedScenes().empty())
            return;
        // Minimised comes from the surface's toplevel state; before the window is realized there
        // is no surface, so the window counts as not minimised.
        const bool minimized = surface && GDK_IS_TOPLEVEL(surface)
            && (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED);
        if (minimized) {
            application.enterBackground();
        } else if (gtk_window_is_active(window)) {
            application.becomeActive();
        } else {
            // Visible but unfocused: in the foreground yet not active, in that order.
            application.enterForeground();
            application.resignActive();
        }
    }

    void updateTitle()
    {
        // The captured-change observer calls this again on each toggle, so the suffix follows the
        // capture state.
        const std::string title = applicationName() + (Screen::main().isCaptured() ? " (screen recording)" : "");
        gtk_window_set_title(window, title.c_str());
    }
};

namespace {

// g_source_new is given sizeof(DisplaySource), so GLib allocates room for this struct. The GSource
// must stay the first member for the casts between the two types to hold.
struct DisplaySource {
    GSource source;
    DesktopShell::State* state;

    static DesktopShell::State& of(GSource* source) { return *reinterpret_cast<DisplaySource*>(source)->state; }

    // Ready after a change, or when a delayed animation begins; otherwise it
    // sleeps until that beginning, or for good.
    static gboolean prepare(GSource* source, gint* timeout)
    {
        // A timeout of -1 means waiting without limit unless a time is set below.
        auto& state = of(source);
        *timeout = -1;
        // A revision not yet synced makes the source ready at once.
        if (displayRevision() != state.syncedRevision)
            return TRUE;
        // While the frame clock ticks it drives the animation, so the source waits only for
        // revision changes.
        if (state.tick)
            return FALSE;
        auto next = nextAnimationFrameTime();
        if (!next)
            return FALSE;
        // Rounds up so the wait never ends before the frame time: 2.3 ms left waits 3 ms.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - clock().monotonicNow()).count();
        if (left <= 0)
            return TRUE;
        *timeout = static_cast<gint>(std::min<std::int64_t>(left, G_MAXINT));
        return FALSE;
    }

    static gboolean check(GSource* source)
    {
        auto& state = of(source);
        // Checked again after polling: ready on a change, or when a delayed animation has become
        // due and no tick is running.
        return displayRevision() != state.syncedRevision || (!state.tick && state.animationDueNow());
    }

    static gboolean dispatch(GSource* source, GSourceFunc, gpointer)
    {
        // Dispatch never removes the source; only the destructor ends it.
        of(source).sync();
        return G_SOURCE_CONTINUE;
    }
};

// Only prepare, check and dispatch are given, and the struct holds nothing that needs finalizing.
GSourceFuncs displaySourceFuncs
    = { DisplaySource::prepare, DisplaySource::check, DisplaySource::dispatch, nullptr, nullptr, nullptr };

DesktopShell::State& stateOf(gpointer data)
{
    return *static_cast<DesktopShell::State*>(data);
}

void dragBegan(GtkGestureDrag*, double x, double y, gpointer data)
{
    auto& state = stateOf(data);
    // Later drag events report offsets from this point, so it is kept to rebuild absolute
    // positions.
    state.dragStart = { x, y };
    state.pointer.press(state.screenPoint(x, y));
}

void dragMoved(GtkGestureDrag*, double dx, double dy, gpointer data)
{
    auto& state = stateOf(data);
    // Start plus offset gives the current widget position, which is then turned into screen
    // points.
    state.pointer.move(state.screenPoint(state.dragStart.x + dx, state.dragStart.y + dy));
}

void dragEnded(GtkGestureDrag*, double dx, double dy, gpointer data)
{
    auto& state = stateOf(data);
    state.pointer.release(state.screenPoint(state.dragStart.x + dx, state.dragStart.y + dy));
}

void dragCancelled(GtkGesture*, GdkEventSequence*, gpointer data)
{
    // Forwards GTK's cancel to the tracker in place of a release.
    stateOf(data).pointer.cancel();
}

// Both the area and the cover get these handlers, so pointer input reaches the tracker whichever
// widget GTK gives it to.
void connectPointer(DesktopShell::State& state, GtkWidget* widget)
{
    // A mouse's primary button and a finger alike.
    GtkGesture* drag = gtk_gesture_drag_new();
    g_signal_connect(drag, "drag-begin", G_CALLBACK(dragBegan), &state);
    g_signal_connect(drag, "drag-update", G_CALLBACK(dragMoved), &state);
    g_signal_connect(drag, "drag-end", G_CALLBACK(dragEnded), &state);
    g_signal_connect(drag, "cancel", G_CALLBACK(dragCancelled), &state);
    gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(drag));
}

gboolean takeScreenshot(GtkWidget*, GVariant*, gpointer)
{
    Application::shared().userDidTakeScreenshot();
    // Returning TRUE marks the shortcut handled, so the key goes no further.
    return TRUE;
}

gboolean toggleScreenRecording(GtkWidget*, GVariant*, gpointer)
{
    Screen::main().setCaptured(!Screen::main().isCaptured());
    return TRUE;
}

gboolean closeCoveringPage(GtkWidget*, GVariant*, gpointer data)
{
    // Passes on what closeCoveringPage reports, so Escape continues to other handlers when that
    // call returns false.
    return stateOf(data).pages->closeCoveringPage();
}

void addShortcut(
    GtkShortcutController* controller, const char* trigger, GtkShortcutFunc action, DesktopShell::State& state)
{
    // Each shortcut's callback receives the State as its user data.
    gtk_shortcut_controller_add_shortcut(controller,
        gtk_shortcut_new(gtk_shortcut_trigger_parse_string(trigger), gtk_callback_action_new(action, &state, nullptr)));
}

void connectKeys(DesktopShell::State& state)
{
    // Ahead of the widget with the focus, so that they also work over a web page.
    auto* controller = GTK_SHORTCUT_CONTROLLER(gtk_shortcut_controller_new());
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(controller), GTK_PHASE_CAPTURE);
    addShortcut(controller, "<Control>s", takeScreenshot, state);
    addShortcut(controller, "<Control>r", toggleScreenRecording, state);
    addShortcut(controller, "Escape", closeCoveringPage, state);
    // Attached to the window in the capture phase, so the shortcuts see keys before any child, a
    // page's widget included.
    gtk_widget_add_controller(GTK_WIDGET(state.window), GTK_EVENT_CONTROLLER(controller));
}

gboolean closeRequested(GtkWindow*, gpointer data)
{
    auto& state = stateOf(data);
    // The owner ends the shell; the window stays until then.
    if (state.closeHandler)
        state.closeHandler();
    // Returning TRUE stops GTK from closing the window itself.
    return TRUE;
}

void activityChanged(GObject*, GParamSpec*, gpointer data)
{
    stateOf(data).updateActivity();
}

void realized(GtkWidget* window, gpointer data)
{
    auto& state = stateOf(data);
    // The surface exists only once the window is realized, so its state signal is connected here
    // rather than in open().
    state.surface = gtk_native_get_surface(GTK_NATIVE(window));
    g_signal_connect(state.surface, "notify::state", G_CALLBACK(activityChanged), &state);
}

void connectWindow(DesktopShell::State& state)
{
    g_signal_connect(state.window, "close-request", G_CALLBACK(closeRequested), &state);
    // Focus changes here, and surface state changes through realized(), both lead to
    // updateActivity().
    g_signal_connect(state.window, "notify::is-active", G_CALLBACK(activityChanged), &state);
    g_signal_connect(state.window, "realize", G_CALLBACK(realized), &state);
}

} // namespace

std::unique_ptr<DesktopShell> DesktopShell::open(std::string& whyNot)
{
    // gtk_init_check returns false, rather than exiting, when no display can be opened.
    if (!gtk_init_check()) {
        whyNot = "GTK cannot open a display (set DISPLAY or WAYLAND_DISPLAY, or BROADWAY_DISPLAY with gtk4-broadwayd "
                 "running).";
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->closeHandler = [] {
        Application::shared().enterBackground();
        RunLoop::main().stop();
    };
    state->window = GTK_WINDOW(gtk_window_new());
    // The window holds a reference of ours until the shell ends.
    g_object_ref_sink(state->window);
    state->overlay = GTK_OVERLAY(gtk_overlay_new());
    state->area = gtk_drawing_area_new();
    const double scale = fittingScale(gtk_widget_get_display(GTK_WIDGET(state->window)));
    const Size screen = Screen::main().bounds().size;
    // Content size is the screen's points times the fitting scale: an 800×1200 screen at 0.82 asks
    // for 656×984 pixels.
    gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(state->area), static_cast<int>(screen.width * scale));
    gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(state->area), static_cast<int>(screen.height * scale));
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(state->area), State::draw, state.get(), nullptr);
    // The area may grow with the window; draw() fits the screen into whatever size it gets.
    gtk_widget_set_hexpand(state->area, TRUE);
    gtk_widget_set_vexpand(state->area, TRUE);
    gtk_overlay_set_child(state->overlay, state->area);
    // The State's address does not change when the unique_ptr moves into the shell, so callbacks
    // and lambdas can hold this raw pointer.
    auto* raw = state.get();
    // The cover decides point by point, through coverTakes, whether it takes the pointer.
    state->cover = selectiveDrawingAreaNew([raw](double x, double y) { return raw->coverTakes(x, y); });
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(state->cover), State::drawCover, state.get(), nullptr);
    gtk_overlay_add_overlay(state->overlay, state->cover);
    gtk_window_set_child(state->window, GTK_WIDGET(state->overlay));
    // Made once the overlay and the cover both exist, since it receives both.
    state->pages = std::make_unique<WebPageOverlay>(state->overlay, state->cover);

    connectPointer(*state, state->area);
    connectPointer(*state, state->cover);
    connectKeys(*state);
    connectWindow(*state);
    state->updateTitle();
    state->capturedToken = NotificationCenter::defaultCenter().addObserver(
        Screen::capturedDidChangeNotification, [raw](const Notification&) { raw->updateTitle(); });

    // Writes the State pointer into the part of the allocation that follows the GSource.
    state->displaySource = g_source_new(&displaySourceFuncs, sizeof(DisplaySource));
    reinterpret_cast<DisplaySource*>(state->displaySource)->state = state.get();
    g_source_set_name(state->displaySource, "desktop shell display");
    // Attached to the default context, so it runs in the same loop as GTK.
    g_source_attach(state->displaySource, g_main_context_default());

    gtk_window_present(state->window);
    return std::unique_ptr<DesktopShell>(new DesktopShell(std::move(state)));
}

DesktopShell::DesktopShell(std::unique_ptr<State> state)
    : state_(std::move(state))
{
}

DesktopShell::~DesktopShell()
{
    // The observer and the display source go first, so nothing calls sync() or updateTitle() while
    // the rest is torn down.
    NotificationCenter::defaultCenter().removeObserver(state_->capturedToken);
    g_source_destroy(state_->displaySource);
    g_source_unref(state_->displaySource);
    if (state_->tick)
        gtk_widget_remove_tick_callback(state_->area, state_->tick);
    state_->pages.reset();
    // Disconnects every handler whose user data is this State, so destroying the window cannot run
    // close or activity handlers on it.
    g_signal_handlers_disconnect_by_data(state_->window, state_.get());
    if (state_->surface)
        g_signal_handlers_disconnect_by_data(state_->surface, state_.get());
    gtk_window_destroy(state_->window);
    // Drops the reference taken in open().
    g_object_unref(state_->window);
}

void DesktopShell::setCloseHandler(std::function<void()> handler)
{
    state_->closeHandler = std::move(handler);
}

GtkWindow* DesktopShell::nativeWindow() const
{
    return state_->window;
}

double DesktopShell::scale() const
{
    // Derived from the area's current size, so it changes when the window is resized.
    return state_->viewport().scale;
}

std::uint64_t DesktopShell::framesDrawn() const
{
    return state_->frames;
}

bool DesktopShell::isIdle() const
{
    // Idle when no tick runs, the last revision has been synced and no animation is due now; a
    // delayed animation still to come counts as idle.
    return !state_->tick && displayRevision() == state_->syncedRevision && !state_->animationDueNow();
}

} // namespace platform::ui
