/*
 * Closes the focused window of the default GApplication; does nothing when there is no
 * application, it is not a GtkApplication, or no window is active.
 */
#include "InkwardenApp/Views/Desktop/ApplicationActiveWindow.h"

#include <gtk/gtk.h>

namespace inkwarden {

void ApplicationActiveWindow::close() {
    GApplication* application = g_application_get_default();
    if (!application || !GTK_IS_APPLICATION(application)) return;
    if (GtkWindow* window = gtk_application_get_active_window(GTK_APPLICATION(application))) {
        gtk_window_close(window);
    }
}

}  // namespace inkwarden
