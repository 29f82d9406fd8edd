#include "InkwardenApp/Views/Window/ShortcutOverlay.h"

#include "InkwardenApp/Model/Navigation/Shortcuts.h"
#include "InkwardenApp/Views/Desktop/Accessibility.h"

#include <gtkmm/grid.h>

#include <algorithm>
#include <string>

namespace inkwarden {

namespace {

// One row of a section's grid: the caps right-aligned in the first column, so that every
// description of the section starts in the second.
void addRow(Gtk::Grid& grid, int line, const ShortcutCardRow& row) {
    auto& caps = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 3);
    caps.add_css_class("shortcut-row");
    caps.set_halign(Gtk::Align::END);
    caps.set_valign(Gtk::Align::CENTER);
    std::string spoken;
    for (const Shortcut key : row.keys) {
        const std::string label = shortcutLabel(key);
        auto& cap = *Gtk::make_managed<Gtk::Label>(label);
        cap.add_css_class("key-cap");
        caps.append(cap);
        spoken += (spoken.empty() ? "" : ", ") + label;
    }
    const std::string text(row.description);
    auto& description = *Gtk::make_managed<Gtk::Label>(text);
    description.add_css_class("shortcut-description");
    description.set_xalign(0);
    setAccessibleLabel(caps, text + ": " + spoken);
    grid.attach(caps, 0, line);
    grid.attach(description, 1, line);
}

}  // namespace

ShortcutOverlay::ShortcutOverlay() : Gtk::Box(Gtk::Orientation::VERTICAL, 24) {
    add_css_class("shortcut-card");
    set_halign(Gtk::Align::CENTER);
    set_valign(Gtk::Align::CENTER);
    setAccessibleLabel(*this, "Keyboard Shortcuts");
    title_.add_css_class("shortcut-title");
    title_.set_xalign(0);
    append(title_);
    sections_.set_valign(Gtk::Align::START);
    for (const ShortcutCardSection& section : shortcutCard()) {
        auto& column = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
        column.set_valign(Gtk::Align::START);
        std::string upper(section.title);
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        auto& heading = *Gtk::make_managed<Gtk::Label>(upper);
        heading.add_css_class("shortcut-section-title");
        heading.set_xalign(0);
        column.append(heading);
        auto& grid = *Gtk::make_managed<Gtk::Grid>();
        grid.set_column_spacing(12);
        grid.set_row_spacing(8);
        for (std::size_t line = 0; line < section.rows.size(); ++line) {
            addRow(grid, static_cast<int>(line), section.rows[line]);
        }
        column.append(grid);
        sections_.append(column);
    }
    append(sections_);
    // The card takes the keyboard while it shows, so that a screen reader reads it and the
    // keys of what lies under it wait; Escape or ? closes it.
    set_focusable(true);
}

}  // namespace inkwarden
