#pragma once

#include <gtkmm/widget.h>

#include <array>

namespace inkwarden {

// The style sheets in the program's GResource (Resources/interface.gresource.xml), in the order
// installInterfaceStyle adds them: the window's, then the About panel's.
inline constexpr std::array<const char*, 2> interfaceStyleSheets = {
    "/com/tarnbridge/Inkwarden/styles/window.css",
    "/com/tarnbridge/Inkwarden/styles/about.css",
};

// Adds the window's and the About panel's style sheets (Resources/window.css and about.css,
// compiled into the program) to the default display, once: at start-up, by the application, a
// tool or a test that shows our widgets; later calls do nothing. Needs GTK initialised.
void installInterfaceStyle();

// Keeps the CSS class "dark" on widget while the desktop (or the reader's choice) shows the dark
// appearance, for the colours that differ between the two.
void followDarkAppearance(Gtk::Widget& widget);

}  // namespace inkwarden
