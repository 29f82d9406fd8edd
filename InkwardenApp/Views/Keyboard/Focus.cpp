#include "InkwardenApp/Views/Keyboard/Focus.h"

#include <gtk/gtk.h>

namespace inkwarden {

namespace {

GtkWidget* focusOf(Gtk::Widget& widget) {
    GtkRoot* root = gtk_widget_get_root(widget.gobj());
    return root ? gtk_root_get_focus(root) : nullptr;
}

}  // namespace

bool holdsFocus(Gtk::Widget& widget) {
    GtkWidget* focus = focusOf(widget);
    return focus && (focus == widget.gobj() || gtk_widget_is_ancestor(focus, widget.gobj()));
}

bool windowFocusIsEmpty(Gtk::Widget& widget) { return gtk_widget_get_root(widget.gobj()) && !focusOf(widget); }

bool isTyping(Gtk::Widget& widget) {
    GtkWidget* focus = focusOf(widget);
    if (!focus) return false;
    // An entry's text lives in a GtkText child that holds the focus; a web view is never typing.
    if (GTK_IS_TEXT_VIEW(focus)) return gtk_text_view_get_editable(GTK_TEXT_VIEW(focus));
    return GTK_IS_EDITABLE(focus) && gtk_editable_get_editable(GTK_EDITABLE(focus));
}

void clearWindowFocus(Gtk::Widget& widget) {
    if (GtkRoot* root = gtk_widget_get_root(widget.gobj())) gtk_root_set_focus(root, nullptr);
}

}  // namespace inkwarden
