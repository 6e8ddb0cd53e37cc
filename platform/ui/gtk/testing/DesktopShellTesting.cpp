#include "platform/ui/gtk/testing/DesktopShellTesting.h"

#include "platform/ui/Screen.h"
#include "platform/ui/gtk/DesktopShell.h"
#include "platform/ui/gtk/Viewport.h"

#include <gtk/gtk.h>

namespace platform::ui::testing {

Point surfacePointOf(const DesktopShell& shell, Point screenPoint)
{
    GtkWindow* window = shell.nativeWindow();
    GtkWidget* area = gtk_overlay_get_child(GTK_OVERLAY(gtk_window_get_child(window)));
    const auto viewport = Viewport::fitting(Screen::main().bounds().size, gtk_widget_get_width(area), gtk_widget_get_height(area));
    const Rect inArea = viewport.toArea({ screenPoint, {} });
    graphene_point_t from = GRAPHENE_POINT_INIT(static_cast<float>(inArea.minX()), static_cast<float>(inArea.minY()));
    graphene_point_t to;
    if (!gtk_widget_compute_point(area, GTK_WIDGET(window), &from, &to))
        return {};
    double x = 0, y = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(window), &x, &y);
    return { to.x + x, to.y + y };
}

std::optional<Size> surfaceSizeOf(const DesktopShell& shell)
{
    GtkWidget* window = GTK_WIDGET(shell.nativeWindow());
    GdkSurface* surface = gtk_widget_get_mapped(window) ? gtk_native_get_surface(GTK_NATIVE(window)) : nullptr;
    if (!surface || gdk_surface_get_width(surface) <= 0)
        return std::nullopt;
    return Size { static_cast<double>(gdk_surface_get_width(surface)), static_cast<double>(gdk_surface_get_height(surface)) };
}

} // namespace platform::ui::testing
