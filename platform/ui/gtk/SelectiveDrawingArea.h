#pragma once

#include <functional>

typedef struct _GtkWidget GtkWidget;

namespace platform::ui {

// A GtkDrawingArea that takes the pointer only at the points `takes` accepts
// (in the area's own coordinates); elsewhere GTK picks what lies under it.
// `takes` runs on GTK's thread whenever GTK picks a widget for the pointer,
// and lives as long as the area. A floating reference, as gtk_drawing_area_new()'s.
GtkWidget* selectiveDrawingAreaNew(std::function<bool(double x, double y)> takes);

} // namespace platform::ui
