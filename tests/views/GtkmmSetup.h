#pragma once

#include "InkwardenApp/Views/Window/InterfaceStyle.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include <stdexcept>

namespace inkwarden::test {

// Initialises GTK on the test display the way the web view fixture needs it (X11, so that input
// can be synthesised, and no accessibility bus: GTK's test accessibility backend keeps every
// widget's accessible name and role for the tests to read), gtkmm's wrappers for widgets made
// outside a Gtk::Application, and the window's style sheets as the application installs them at
// start-up. Safe to call more than once.
inline void initializeGtkmm() {
    g_setenv("GDK_BACKEND", "x11", TRUE);
    g_setenv("GTK_A11Y", "test", TRUE);
    if (!gtk_init_check()) throw std::runtime_error("no X display: run the view tests under xvfb-run");
    Gtk::init_gtkmm_internals();
    installInterfaceStyle();
}

}  // namespace inkwarden::test
