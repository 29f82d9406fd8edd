#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

namespace inkwarden {

// One line of the shortcut card: the key caps, then what they do.
struct ShortcutRow {
    std::vector<std::string> keys;  // each label is one cap: "g g" is a single cap
    std::string description;
};

// A titled column of the shortcut card.
struct ShortcutSection {
    std::string title;
    std::vector<ShortcutRow> rows;
};

// The reading keys (handled by the page) and the application's keys, in the order the card lists them.
const std::vector<ShortcutSection>& shortcutSections();

// The card that lists the keyboard shortcuts: "Keyboard Shortcuts" over the two sections side by
// side, the caps of each row right-aligned in one column. Static content; the window shows it
// while the navigation state asks for the help overlay.
class ShortcutOverlay final : public Gtk::Box {
public:
    ShortcutOverlay();

private:
    Gtk::Label title_{"Keyboard Shortcuts"};
    Gtk::Box sections_{Gtk::Orientation::HORIZONTAL, 48};
};

}  // namespace inkwarden
