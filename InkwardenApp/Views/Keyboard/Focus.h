#pragma once

#include <gtkmm/widget.h>

namespace inkwarden {

// The keyboard focus of the window that holds a widget, read through GTK's own calls (gtkmm's
// Root wrapper of a window made elsewhere is not always a GtkRoot).

// True when the focus widget of widget's window is widget or lies inside it (an entry's text).
bool holdsFocus(Gtk::Widget& widget);

// True when widget is in a window and nothing in that window has the focus.
bool windowFocusIsEmpty(Gtk::Widget& widget);

// True when the focus of widget's window is an editable text (an entry's text, an editable text
// view): keys there are typing, not commands, and the focus must not be taken from it.
bool isTyping(Gtk::Widget& widget);

// Takes the focus away from whatever has it in widget's window.
void clearWindowFocus(Gtk::Widget& widget);

}  // namespace inkwarden
