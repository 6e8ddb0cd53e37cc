/*
 * Defines a GObject subclass of GtkDrawingArea whose contains() hook asks a std::function held on
 * the heap whether a point belongs to it, so GTK's picking passes the pointer to what lies beneath
 * everywhere else. The function is created with the widget and deleted in finalize.
 */
#include "platform/ui/gtk/SelectiveDrawingArea.h"

#include <gtk/gtk.h>

// GTK asks a widget's class whether it contains a point; a drawing area of
// our own class answers with the owner's function.
struct TolvenSelectiveArea {
    GtkDrawingArea parent;
    std::function<bool(double, double)>* takes;
};

struct TolvenSelectiveAreaClass {
    GtkDrawingAreaClass parent;
};

G_DEFINE_TYPE(TolvenSelectiveArea, tolven_selective_area, GTK_TYPE_DRAWING_AREA)

namespace {

TolvenSelectiveArea* selectiveArea(gpointer instance)
{
    return G_TYPE_CHECK_INSTANCE_CAST(instance, tolven_selective_area_get_type(), TolvenSelectiveArea);
}

gboolean selectiveAreaContains(GtkWidget* widget, double x, double y)
{
    auto* takes = selectiveArea(widget)->takes;
    // No function, or an empty one, means the area takes no point at all.
    return takes && *takes && (*takes)(x, y);
}

void selectiveAreaFinalize(GObject* object)
{
    // The instance owns the std::function and frees it here, before the parent class finalizes.
    delete selectiveArea(object)->takes;
    G_OBJECT_CLASS(tolven_selective_area_parent_class)->finalize(object);
}

} // namespace

static void tolven_selective_area_class_init(TolvenSelectiveAreaClass* areaClass)
{
    G_OBJECT_CLASS(areaClass)->finalize = selectiveAreaFinalize;
    GTK_WIDGET_CLASS(areaClass)->contains = selectiveAreaContains;
}

static void tolven_selective_area_init(TolvenSelectiveArea* area)
{
    // Null until selectiveDrawingAreaNew sets it, so a contains() call before then takes nothing.
    area->takes = nullptr;
}

namespace platform::ui {

GtkWidget* selectiveDrawingAreaNew(std::function<bool(double x, double y)> takes)
{
    auto* area = static_cast<TolvenSelectiveArea*>(g_object_new(tolven_selective_area_get_type(), nullptr));
    area->takes = new std::function<bool(double, double)>(std::move(takes));
    return GTK_WIDGET(area);
}

} // namespace platform::ui
