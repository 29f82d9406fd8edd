#pragma once

#include <gtkmm/widget.h>

namespace inkwarden {

// Installs the application's own look for its GTK widgets (find bar, empty states) on the default
// display, once; later calls do nothing. Needs GTK initialised.
void installInterfaceStyle();

// Keeps the CSS class "dark" on widget while the desktop (or the reader's choice) shows the dark
// appearance, for the colours that differ between the two.
void followDarkAppearance(Gtk::Widget& widget);

}  // namespace inkwarden
