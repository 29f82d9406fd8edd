#pragma once

#include "InkwardenApp/Platform/GLibPtr.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace inkwarden::test {

// Input delivered straight to a widget's own event controllers, without a pointer or a keyboard:
// for the logic behind a gesture, not for the path events take through the window.

// Calls fn with each controller of widget that is of type; stops when fn returns true.
template <typename Fn>
bool forEachController(GtkWidget* widget, GType type, Fn fn) {
    const GLibPtr<GListModel> controllers(gtk_widget_observe_controllers(widget));
    bool done = false;
    for (guint i = 0; i < g_list_model_get_n_items(controllers.get()) && !done; ++i) {
        const GLibPtr<GtkEventController> controller(
            static_cast<GtkEventController*>(g_list_model_get_item(controllers.get(), i)));
        if (G_TYPE_CHECK_INSTANCE_TYPE(controller.get(), type)) done = fn(controller.get());
    }
    return done;
}

// Emits a widget's own action signal ("clicked" of a button, "activate" of an entry) at once, as
// a click or Return would, without the pressed look that delays gtk_widget_activate's click.
inline void emit(GtkWidget* widget, const char* signal) { g_signal_emit_by_name(widget, signal); }

// A key press for widget's key controllers; true when one of them handled it.
inline bool pressKeyOn(GtkWidget* widget, guint keyval, GdkModifierType modifiers = GdkModifierType{}) {
    return forEachController(widget, GTK_TYPE_EVENT_CONTROLLER_KEY, [&](GtkEventController* controller) {
        gboolean handled = FALSE;
        g_signal_emit_by_name(controller, "key-pressed", keyval, 0u, modifiers, &handled);
        return handled != FALSE;
    });
}

// A single primary click released on widget.
inline void clickOn(GtkWidget* widget) {
    forEachController(widget, GTK_TYPE_GESTURE_CLICK, [&](GtkEventController* controller) {
        if (gtk_gesture_single_get_button(GTK_GESTURE_SINGLE(controller)) > GDK_BUTTON_PRIMARY) return false;
        g_signal_emit_by_name(controller, "released", 1, 1.0, 1.0);
        return true;
    });
}

// Drops a file list on widget's drop target: each item a URI ("file:///...", "https://...");
// returns whether the target accepted the drop.
inline bool dropOn(GtkWidget* widget, const std::vector<std::string>& uris) {
    GSList* files = nullptr;
    for (auto it = uris.rbegin(); it != uris.rend(); ++it)
        files = g_slist_prepend(files, g_file_new_for_uri(it->c_str()));
    GdkFileList* list = gdk_file_list_new_from_list(files);
    g_slist_free_full(files, g_object_unref);
    GValue value = G_VALUE_INIT;
    g_value_init(&value, GDK_TYPE_FILE_LIST);
    g_value_take_boxed(&value, list);
    gboolean accepted = FALSE;
    forEachController(widget, GTK_TYPE_DROP_TARGET, [&](GtkEventController* controller) {
        g_signal_emit_by_name(controller, "drop", &value, 1.0, 1.0, &accepted);
        return true;
    });
    g_value_unset(&value);
    return accepted != FALSE;
}

// The accessible label GTK gives widget's screen-reader node, compared with expected: empty when
// they agree, else what the node says instead.
inline std::string accessibleLabelMismatch(GtkWidget* widget, const std::string& expected) {
    // Without an accessibility context (GTK_A11Y=none) GTK answers nothing, which would read as
    // agreement: a label nobody sets must disagree.
    const GLibPtr<char> impossible(gtk_test_accessible_check_property(
        GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, "\x01 no such label"));
    if (!impossible) return "<no accessibility context>";
    const GLibPtr<char> actual(
        gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, expected.c_str()));
    if (!actual) return "";
    return *actual.get() == '\0' ? "<none>" : actual.get();
}

}  // namespace inkwarden::test
