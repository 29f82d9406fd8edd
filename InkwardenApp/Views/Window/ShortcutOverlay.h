#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

namespace inkwarden {

// The card that lists the keyboard shortcuts: "Keyboard Shortcuts" over the sections of
// shortcutCard() side by side, the caps of each row right-aligned in one column, each labelled as
// the table of shortcuts gives its key. Static content; the window shows it while the navigation
// state asks for the help overlay.
class ShortcutOverlay final : public Gtk::Box {
public:
    ShortcutOverlay();

private:
    Gtk::Label title_{"Keyboard Shortcuts"};
    Gtk::Box sections_{Gtk::Orientation::HORIZONTAL, 48};
};

}  // namespace inkwarden
