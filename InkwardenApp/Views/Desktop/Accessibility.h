#pragma once

#include <gtkmm/widget.h>

#include <string>

namespace inkwarden {

// The name a screen reader says for widget, in place of what GTK would make up (a class name, an
// icon's file name).
void setAccessibleLabel(Gtk::Widget& widget, const std::string& label);

// A longer text a screen reader offers after the name (a row's dates, a shortcut).
void setAccessibleDescription(Gtk::Widget& widget, const std::string& description);

}  // namespace inkwarden
