#include "InkwardenApp/Views/InterfaceStyle.h"

#include <gtk/gtk.h>

namespace inkwarden {

namespace {

// Sizes are in CSS pixels, one per point of the design. Colours derive from the theme's own
// foreground and background, so that light and dark follow the style manager.
constexpr const char* interfaceStyle = R"css(
.find-bar {
    padding: 6px 12px;
    background-color: alpha(@window_bg_color, 0.82);
    border-bottom: 1px solid alpha(currentColor, 0.08);
}
.find-bar .find-icon {
    -gtk-icon-size: 12px;
    color: alpha(currentColor, 0.55);
}
.find-bar entry.find-field,
.find-bar entry.find-field:focus-within {
    font-family: "Geist";
    font-size: 13px;
    font-weight: 400;
    background: none;
    border: none;
    box-shadow: none;
    outline: none;
    min-height: 22px;
    padding: 0;
}
.find-bar .find-button {
    min-width: 20px;
    min-height: 20px;
    padding: 2px;
    -gtk-icon-size: 10px;
}
.find-bar .find-close {
    color: alpha(currentColor, 0.55);
}
.window-title {
    color: alpha(currentColor, 0.7);
}
.window-title.window-title-empty {
    color: alpha(currentColor, 0.3);
}
.empty-state .empty-symbol {
    -gtk-icon-size: 40px;
    color: alpha(currentColor, 0.18);
}
.empty-state .empty-title {
    font-size: 14px;
    color: alpha(currentColor, 0.3);
}
.empty-state .empty-shortcut {
    font-family: "GeistMono", monospace;
    font-size: 11px;
    font-weight: 500;
    color: alpha(currentColor, 0.18);
}
.empty-state .empty-credit {
    font-size: 10px;
    color: alpha(currentColor, 0.18);
    margin-bottom: 16px;
}
)css";

}  // namespace

void installInterfaceStyle() {
    static bool installed = false;
    GdkDisplay* display = gdk_display_get_default();
    if (installed || !display) return;
    installed = true;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, interfaceStyle, -1);
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

}  // namespace inkwarden
