#include "InkwardenApp/Views/DocumentWindow.h"

#include <gtkmm/eventcontrollerkey.h>

namespace inkwarden {

DocumentWindow::DocumentWindow(NavigationState& nav, AppearanceSettings& appearance, DocumentPane::Services services)
    : nav_(nav), content_(nav, appearance, std::move(services)) {
    set_title("Inkwarden");
    set_default_size(1000, 700);
    header_.set_title_widget(content_.titleLabel());
    set_titlebar(header_);
    set_child(content_);

    // In the capture phase, so that the page and the find field never swallow these first.
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType state) { return onKeyPressed(keyval, state); }, false);
    add_controller(keys);
}

bool DocumentWindow::onKeyPressed(guint keyval, Gdk::ModifierType state) {
    // Caps Lock and Num Lock never count.
    const auto modifiers = state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                                    Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SUPER_MASK);
    if (modifiers != Gdk::ModifierType::CONTROL_MASK) return false;
    switch (gdk_keyval_to_lower(keyval)) {
        case GDK_KEY_f:
            if (nav_.activeURL()) nav_.setShowFindBar(!nav_.showFindBar());
            return true;
        case GDK_KEY_p:
            if (nav_.activeURL() && !nav_.triggerPrint()) nav_.setTriggerPrint(true);
            return true;
        case GDK_KEY_o:
            nav_.showOpenPanel([this](std::filesystem::path url) { nav_.open(url); });
            return true;
        case GDK_KEY_w:
            nav_.closeActive();
            return true;
        default:
            return false;
    }
}

}  // namespace inkwarden
