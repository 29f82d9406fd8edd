#pragma once

namespace inkwarden {

// Installs the application's own look for its GTK widgets (find bar, empty states) on the default
// display, once; later calls do nothing. Needs GTK initialised.
void installInterfaceStyle();

}  // namespace inkwarden
