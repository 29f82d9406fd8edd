#include "InkwardenApp/Views/WindowKeyMonitor.h"

#include "InkwardenApp/Model/KeyMonitor.h"
#include "InkwardenApp/Views/KeyChords.h"

#include <gtk/gtk.h>
#include <gtkmm/eventcontrollerkey.h>

namespace inkwarden {

bool isTyping(const Gtk::Window& window) {
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(const_cast<GtkWindow*>(window.gobj())));
    if (!focus) return false;
    // An entry's text lives in a GtkText child that holds the focus; a web view is never typing.
    if (GTK_IS_TEXT_VIEW(focus)) return gtk_text_view_get_editable(GTK_TEXT_VIEW(focus));
    return GTK_IS_EDITABLE(focus) && gtk_editable_get_editable(GTK_EDITABLE(focus));
}

void installKeyMonitor(Gtk::Window& window, NavigationState& nav) {
    auto keys = Gtk::EventControllerKey::create();
    keys->set_name("key-monitor");
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [&window, &nav](guint keyval, guint, Gdk::ModifierType state) {
            const KeyMonitor::Event event = KeyMonitor::handle(keyChord(keyval, state), isTyping(window), nav);
            return event == KeyMonitor::Event::swallowed;
        },
        false);
    window.add_controller(keys);
}

}  // namespace inkwarden
