/*
 * Sets GTK accessible properties on a gtkmm widget through the C API; the trailing -1 ends the
 * variadic list of property and value pairs.
 */
#include "InkwardenApp/Views/Desktop/Accessibility.h"

#include <gtk/gtk.h>

namespace inkwarden {

void setAccessibleLabel(Gtk::Widget& widget, const std::string& label) {
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(), -1);
}

void setAccessibleDescription(Gtk::Widget& widget, const std::string& description) {
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                   description.c_str(), -1);
}

}  // namespace inkwarden
