/*
 * Attaches one key controller to a window that turns each press into a chord and passes it to
 * KeyMonitor with the navigation state. It reads the typing state afresh at every press.
 */
#include "InkwardenApp/Views/Keyboard/WindowKeyMonitor.h"

#include "InkwardenApp/Model/Navigation/KeyMonitor.h"
#include "InkwardenApp/Views/Keyboard/Focus.h"
#include "InkwardenApp/Views/Keyboard/KeyChords.h"

#include <gtk/gtk.h>
#include <gtkmm/eventcontrollerkey.h>

namespace inkwarden {

void installKeyMonitor(Gtk::Window& window, NavigationState& nav) {
    auto keys = Gtk::EventControllerKey::create();
    keys->set_name("key-monitor");
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [&window, &nav](guint keyval, guint, Gdk::ModifierType state) {
            const KeyMonitor::Event event = KeyMonitor::handle(keyChord(keyval, state), isTyping(window), nav);
            // True stops the press here; any other event lets it reach the focused widget.
            return event == KeyMonitor::Event::swallowed;
        },
        false);
    window.add_controller(keys);
}

}  // namespace inkwarden
