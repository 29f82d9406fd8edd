#include "InkwardenApp/Views/ShortcutOverlay.h"

#include "InkwardenApp/Views/Accessibility.h"
#include "InkwardenApp/Views/InterfaceStyle.h"

#include <algorithm>

namespace inkwarden {

namespace {

// The caps of every row end on one right edge, so the descriptions start in one column.
constexpr int capsColumnWidth = 90;

Gtk::Box& makeRow(const ShortcutRow& shortcut) {
    auto& row = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    row.add_css_class("shortcut-row");
    auto& capsColumn = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    capsColumn.set_size_request(capsColumnWidth, -1);
    auto& caps = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 3);
    caps.set_halign(Gtk::Align::END);
    caps.set_hexpand(true);
    caps.set_valign(Gtk::Align::CENTER);
    std::string spoken;
    for (const std::string& key : shortcut.keys) {
        auto& cap = *Gtk::make_managed<Gtk::Label>(key);
        cap.add_css_class("key-cap");
        caps.append(cap);
        spoken += (spoken.empty() ? "" : ", ") + key;
    }
    capsColumn.append(caps);
    auto& description = *Gtk::make_managed<Gtk::Label>(shortcut.description);
    description.add_css_class("shortcut-description");
    description.set_xalign(0);
    row.append(capsColumn);
    row.append(description);
    setAccessibleLabel(row, shortcut.description + ": " + spoken);
    return row;
}

}  // namespace

const std::vector<ShortcutSection>& shortcutSections() {
    static const std::vector<ShortcutSection> sections = {
        {"Reading",
         {{{"j", "k"}, "Scroll down / up"},
          {{"d", "u"}, "Half page down / up"},
          {{"Space"}, "Page down"},
          {{"Shift+Space"}, "Page up"},
          {{"g g"}, "Top"},
          {{"G"}, "Bottom"}}},
        {"App",
         {{{"Ctrl+K"}, "Filter timeline"},
          {{"Ctrl+O"}, "Open file"},
          {{"Ctrl+D"}, "Toggle split"},
          {{"Ctrl+W"}, "Close pane"},
          {{"Ctrl+F"}, "Find in document"},
          {{"Ctrl+/"}, "Toggle sidebar"},
          {{"?"}, "This help"}}},
    };
    return sections;
}

ShortcutOverlay::ShortcutOverlay() : Gtk::Box(Gtk::Orientation::VERTICAL, 24) {
    installInterfaceStyle();
    add_css_class("shortcut-card");
    set_halign(Gtk::Align::CENTER);
    set_valign(Gtk::Align::CENTER);
    setAccessibleLabel(*this, "Keyboard Shortcuts");
    title_.add_css_class("shortcut-title");
    title_.set_xalign(0);
    append(title_);
    sections_.set_valign(Gtk::Align::START);
    for (const ShortcutSection& section : shortcutSections()) {
        auto& column = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
        column.set_valign(Gtk::Align::START);
        std::string upper = section.title;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        auto& heading = *Gtk::make_managed<Gtk::Label>(upper);
        heading.add_css_class("shortcut-section-title");
        heading.set_xalign(0);
        column.append(heading);
        for (const ShortcutRow& row : section.rows) column.append(makeRow(row));
        sections_.append(column);
    }
    append(sections_);
}

}  // namespace inkwarden
