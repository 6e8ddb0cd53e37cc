/*
 * Maps points of the phone's screen into the shell window's coordinates and its surface's, reports
 * the surface's size once the window is mapped, and renders the window into a PNG file.
 * windowPointOf fits the screen into the overlay's child area with Viewport::fitting, then
 * translates from that area into the window. surfacePointOf builds on windowPointOf and adds the
 * native surface transform. saveWindowPicture snapshots the window through a widget paintable,
 * renders the node offscreen with a Cairo renderer, and writes the texture through a Cairo image
 * surface.
 */
#include "platform/ui/gtk/testing/DesktopShellTesting.h"

#include "platform/ui/Screen.h"
#include "platform/ui/gtk/DesktopShell.h"
#include "platform/ui/gtk/Viewport.h"

#include <gtk/gtk.h>

namespace platform::ui::testing {

Point windowPointOf(const DesktopShell& shell, Point screenPoint)
{
    GtkWindow* window = shell.nativeWindow();
    // The casts take the window's child to be an overlay whose own child is the area the screen is
    // drawn in.
    GtkWidget* area = gtk_overlay_get_child(GTK_OVERLAY(gtk_window_get_child(window)));
    // The fit is recomputed from the area's current size on each call, so the result follows a
    // resized window.
    const auto viewport
        = Viewport::fitting(Screen::main().bounds().size, gtk_widget_get_width(area), gtk_widget_get_height(area));
    // A zero-size rect is mapped, so only its origin is used.
    const Rect inArea = viewport.toArea({ screenPoint, {} });
    graphene_point_t from = GRAPHENE_POINT_INIT(static_cast<float>(inArea.minX()), static_cast<float>(inArea.minY()));
    graphene_point_t to;
    // When GTK cannot translate between the two widgets, a default Point is returned.
    if (!gtk_widget_compute_point(area, GTK_WIDGET(window), &from, &to))
        return {};
    return { to.x, to.y };
}

Point surfacePointOf(const DesktopShell& shell, Point screenPoint)
{
    const Point inWindow = windowPointOf(shell, screenPoint);
    double x = 0, y = 0;
    // The surface transform is added to the window point: a window point of (10, 20) with a
    // transform of (5, 5) gives (15, 25).
    gtk_native_get_surface_transform(GTK_NATIVE(shell.nativeWindow()), &x, &y);
    return { inWindow.x + x, inWindow.y + y };
}

std::optional<Size> surfaceSizeOf(const DesktopShell& shell)
{
    GtkWidget* window = GTK_WIDGET(shell.nativeWindow());
    // An unmapped window, or a surface not yet given a width, counts as not shown.
    GdkSurface* surface = gtk_widget_get_mapped(window) ? gtk_native_get_surface(GTK_NATIVE(window)) : nullptr;
    if (!surface || gdk_surface_get_width(surface) <= 0)
        return std::nullopt;
    return Size { static_cast<double>(gdk_surface_get_width(surface)),
        static_cast<double>(gdk_surface_get_height(surface)) };
}

bool saveWindowPicture(const DesktopShell& shell, const std::filesystem::path& path)
{
    GtkWidget* window = GTK_WIDGET(shell.nativeWindow());
    const int width = gtk_widget_get_width(window);
    const int height = gtk_widget_get_height(window);
    // A window not yet given a size has nothing to snapshot.
    if (width <= 0 || height <= 0)
        return false;
    GdkPaintable* paintable = gtk_widget_paintable_new(window);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    // This consumes the snapshot; the node is null when nothing was drawn, and then nothing is
    // saved.
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    bool saved = false;
    if (node) {
        GskRenderer* renderer = gsk_cairo_renderer_new();
        // Realized with no surface, so the renderer draws offscreen only.
        if (gsk_renderer_realize(renderer, nullptr, nullptr)) {
            graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
            GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &area);
            if (texture) {
                // Through Cairo: GDK's own PNG writer refuses some of the formats a page's content arrives in.
                cairo_surface_t* image = cairo_image_surface_create(
                    CAIRO_FORMAT_ARGB32, gdk_texture_get_width(texture), gdk_texture_get_height(texture));
                // GDK downloads in the layout of Cairo's ARGB32, so Cairo's own stride is handed
                // over for the row length.
                gdk_texture_download(texture, cairo_image_surface_get_data(image),
                    static_cast<gsize>(cairo_image_surface_get_stride(image)));
                // Cairo must be told its pixels were written behind its back before it reads them
                // for the PNG.
                cairo_surface_mark_dirty(image);
                saved = cairo_surface_write_to_png(image, path.c_str()) == CAIRO_STATUS_SUCCESS;
                cairo_surface_destroy(image);
                g_object_unref(texture);
            }
            gsk_renderer_unrealize(renderer);
        }
        g_object_unref(renderer);
        gsk_render_node_unref(node);
    }
    // Each object is released only on the paths where it was created; `saved` stays false unless
    // the PNG was written.
    g_object_unref(paintable);
    return saved;
}

} // namespace platform::ui::testing
