#pragma once

#include "InkwardenApp/Model/Navigation/NavigationState.h"

#include <gtkmm/window.h>

namespace inkwarden {

// Installs the key monitor on window: one key controller in the capture phase, so that it sees
// every key press before the focused widget and the menus' accelerators, turning each press into
// a chord and handing it to KeyMonitor with nav. It lives as long as the window.
void installKeyMonitor(Gtk::Window& window, NavigationState& nav);

}  // namespace inkwarden
