#include "InkwardenApp/Views/InterfaceStyle.h"

#include "InkwardenApp/Platform/GLibPtr.h"

#include <adwaita.h>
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
.find-bar .find-count {
    font-family: "Geist", sans-serif;
    font-size: 12px;
    font-feature-settings: "tnum";
    color: alpha(currentColor, 0.55);
}
.find-bar .find-close {
    color: alpha(currentColor, 0.55);
}
.window-title .title-name {
    font-size: 12px;
    color: alpha(currentColor, 0.55);
}
.window-title .title-name.active-name {
    font-weight: 600;
}
.window-title .title-bar {
    font-size: 12px;
    color: alpha(currentColor, 0.2);
}
.window-title.window-title-empty .title-name {
    color: alpha(currentColor, 0.2);
}
.empty-state .empty-symbol {
    -gtk-icon-size: 40px;
    color: alpha(currentColor, 0.2);
}
.empty-state .empty-title {
    font-size: 14px;
    color: alpha(currentColor, 0.35);
}
.empty-state .empty-shortcut {
    font-family: "GeistMono", monospace;
    font-size: 11px;
    font-weight: 500;
    color: alpha(currentColor, 0.2);
}
.empty-state .empty-credit {
    font-size: 10px;
    color: alpha(currentColor, 0.2);
    margin-bottom: 16px;
}
.split-empty-state .split-empty-symbol {
    -gtk-icon-size: 32px;
    color: alpha(currentColor, 0.2);
}
.split-empty-state .split-empty-title {
    font-size: 13px;
    color: alpha(currentColor, 0.35);
}
.activity-strip {
    min-height: 2px;
    background: none;
}
.activity-strip.active {
    background-color: rgb(0, 96, 57);
}
separator.split-divider {
    min-width: 1px;
}

/* The timeline panel. Its colours are white at an opacity on the panel's green: the light
   appearance's here, the dark appearance's under .dark. GTK draws no half pixels at scale 1, so
   the design's 0.5 px hairlines are 1 px at half the opacity. */
.history-sidebar {
    background-color: rgb(0, 96, 57);
    border-radius: 10px 0 0 10px;
    margin: 6px 0 6px 6px;
    box-shadow: inset -1px 0 alpha(white, 0.04), 2px 0 10px alpha(black, 0.12);
}
.dark .history-sidebar {
    background-color: rgb(26, 61, 42);
    box-shadow: inset -1px 0 alpha(white, 0.03), 2px 0 10px alpha(black, 0.4);
}
.history-sidebar .sidebar-header {
    padding: 14px 14px 8px 14px;
}
.history-sidebar .sidebar-title {
    font-family: "Newsreader", serif;
    font-size: 15px;
    font-weight: 500;
    color: alpha(white, 0.9);
}
.dark .history-sidebar .sidebar-title { color: alpha(white, 0.8); }
.history-sidebar button.sidebar-clear {
    font-family: "Geist", sans-serif;
    font-size: 10px;
    font-weight: 500;
    color: alpha(white, 0.4);
    padding: 0;
    min-height: 0;
    min-width: 0;
    background: none;
    box-shadow: none;
}
.dark .history-sidebar button.sidebar-clear { color: alpha(white, 0.3); }
.history-sidebar .sidebar-hairline {
    min-height: 1px;
    margin: 0 10px;
    background-color: alpha(white, 0.05);
}
.dark .history-sidebar .sidebar-hairline { background-color: alpha(white, 0.04); }
.history-sidebar .sidebar-filter {
    padding: 6px 14px;
    background-color: alpha(white, 0.06);
}
.dark .history-sidebar .sidebar-filter { background-color: alpha(white, 0.04); }
.history-sidebar .filter-icon,
.history-sidebar button.filter-clear {
    -gtk-icon-size: 10px;
    color: alpha(white, 0.45);
}
.dark .history-sidebar .filter-icon,
.dark .history-sidebar button.filter-clear { color: alpha(white, 0.35); }
.history-sidebar button.filter-clear {
    padding: 0;
    min-height: 0;
    min-width: 0;
    background: none;
    box-shadow: none;
}
.history-sidebar entry.filter-field,
.history-sidebar entry.filter-field:focus-within {
    font-family: "Geist", sans-serif;
    font-size: 11px;
    font-weight: 400;
    color: alpha(white, 0.95);
    caret-color: white;
    background: none;
    border: none;
    box-shadow: none;
    outline: none;
    min-height: 16px;
    padding: 0;
}
.dark .history-sidebar entry.filter-field { color: alpha(white, 0.85); }
.history-sidebar entry.filter-field > text > placeholder { color: alpha(white, 0.35); }
.dark .history-sidebar entry.filter-field > text > placeholder { color: alpha(white, 0.25); }
.history-sidebar entry.filter-field > text > selection { background-color: alpha(white, 0.25); }
.history-sidebar .timeline-column {
    padding: 2px 0 10px 0;
}
.history-sidebar list.timeline-list,
.history-sidebar scrolledwindow.timeline-scroller {
    background: none;
}
.history-sidebar .group-title {
    font-family: "Geist", sans-serif;
    font-size: 9.5px;
    font-weight: 600;
    letter-spacing: 0.6px;
    color: alpha(white, 0.5);
    margin: 14px 14px 4px 14px;
}
.dark .history-sidebar .group-title { color: alpha(white, 0.35); }
.history-sidebar .no-matches {
    font-family: "Geist", sans-serif;
    font-size: 11px;
    font-style: italic;
    color: alpha(white, 0.35);
    margin: 20px 14px;
}
.dark .history-sidebar .no-matches { color: alpha(white, 0.25); }
.history-sidebar .sidebar-empty-title {
    font-family: "Newsreader", serif;
    font-size: 14px;
    font-style: italic;
    color: alpha(white, 0.45);
}
.dark .history-sidebar .sidebar-empty-title { color: alpha(white, 0.25); }
.history-sidebar .sidebar-empty-hint {
    font-family: "Geist", sans-serif;
    font-size: 10.5px;
    color: alpha(white, 0.3);
}
.dark .history-sidebar .sidebar-empty-hint { color: alpha(white, 0.15); }
.history-sidebar button.open-file {
    padding: 10px 14px;
    border-radius: 0 0 0 10px;
    background: none;
    box-shadow: none;
    color: alpha(white, 0.6);
}
.dark .history-sidebar button.open-file { color: alpha(white, 0.5); }
.history-sidebar .open-file-icon {
    -gtk-icon-size: 10px;
}
.history-sidebar .open-file-text {
    font-family: "Geist", sans-serif;
    font-size: 11px;
    font-weight: 500;
}

/* Timeline rows: no theme hover, focus ring or transition of their own. */
.history-sidebar row.timeline-row,
.history-sidebar row.timeline-row:hover,
.history-sidebar row.timeline-row:active {
    padding: 0;
    background: none;
    outline: none;
    box-shadow: none;
    transition: none;
}
.history-sidebar .row-background {
    margin: 0 4px;
    border-radius: 6px;
    transition: none;
}
.history-sidebar .row-background.hovered { background-color: alpha(white, 0.06); }
.dark .history-sidebar .row-background.hovered { background-color: alpha(white, 0.05); }
.history-sidebar .row-background.selected { background-color: alpha(white, 0.12); }
.dark .history-sidebar .row-background.selected { background-color: alpha(white, 0.1); }
.history-sidebar .row-line {
    padding: 7px 6px;
}
/* The keyboard's place among the rows, visible on the green panel. */
.history-sidebar row.timeline-row:focus-visible .row-line {
    box-shadow: inset 0 0 0 2px alpha(white, 0.7);
    border-radius: 6px;
}
/* The keyboard selection's mark: 2 px of white 0.6, 6 px from the row's leading edge (the
   background starts 4 px in), over the selection fill. */
.history-sidebar .row-line.marked {
    background-image: linear-gradient(to right, transparent 2px, alpha(white, 0.6) 2px,
                                      alpha(white, 0.6) 4px, transparent 4px);
}
.history-sidebar .row-indicator {
    border-radius: 1px;
    background: none;
}
.history-sidebar .row-indicator.active { background-color: white; }
.history-sidebar .row-indicator.open { background-color: alpha(white, 0.5); }
.history-sidebar .row-name {
    font-family: "Geist", sans-serif;
    font-size: 12px;
    color: alpha(white, 0.75);
}
.dark .history-sidebar .row-name { color: alpha(white, 0.6); }
.history-sidebar row.open .row-name { color: alpha(white, 0.9); }
.dark .history-sidebar row.open .row-name { color: alpha(white, 0.8); }
.history-sidebar row.active .row-name { color: white; }
.dark .history-sidebar row.active .row-name { color: alpha(white, 0.95); }
.history-sidebar .row-subtitle {
    font-family: "GeistMono", monospace;
    font-size: 9px;
    color: alpha(white, 0.4);
    margin-top: 4px;
}
.dark .history-sidebar .row-subtitle { color: alpha(white, 0.25); }
.history-sidebar .row-folder {
    font-family: "GeistMono", monospace;
    font-size: 9px;
    color: alpha(white, 0.3);
    margin-top: 1px;
}
.dark .history-sidebar .row-folder { color: alpha(white, 0.2); }
.history-sidebar .pane-badge {
    font-family: "Geist", sans-serif;
    font-size: 9px;
    font-weight: 600;
    color: rgb(0, 96, 57);
    background-color: alpha(white, 0.92);
    border-radius: 3px;
}
.dark .history-sidebar .pane-badge {
    color: rgb(26, 61, 42);
    background-color: alpha(white, 0.88);
}
.clear-confirmation {
    margin: 12px;
}
.clear-confirmation .clear-question {
    font-family: "Geist", sans-serif;
    font-size: 12px;
    font-weight: 500;
}

/* The shortcut card over the dimmed window. */
.help-dim {
    background-color: alpha(black, 0.3);
}
headerbar.help-dimmed {
    filter: brightness(0.7);
}
/* Opaque, in the colours libadwaita gives raised surfaces: the page must not show through. */
.shortcut-card {
    padding: 32px;
    border-radius: 16px;
    background-color: @popover_bg_color;
    color: @popover_fg_color;
    border: 1px solid alpha(currentColor, 0.08);
    box-shadow: 0 10px 40px alpha(black, 0.2);
}
.shortcut-card:focus-visible {
    outline: none;
}
.dark .shortcut-card {
    box-shadow: 0 10px 40px alpha(black, 0.5);
}
.shortcut-card .shortcut-title {
    font-family: "Newsreader", serif;
    font-size: 18px;
    font-weight: 500;
}
.shortcut-card .shortcut-section-title {
    font-family: "Geist", sans-serif;
    font-size: 10px;
    font-weight: 600;
    letter-spacing: 0.6px;
    color: alpha(currentColor, 0.55);
    margin-bottom: 2px;
}
.shortcut-card .shortcut-description {
    font-family: "Geist", sans-serif;
    font-size: 12px;
    color: alpha(currentColor, 0.55);
}
.shortcut-card .key-cap {
    font-family: "GeistMono", monospace;
    font-size: 11px;
    padding: 3px 6px;
    border-radius: 4px;
    background-color: alpha(black, 0.05);
    box-shadow: inset 0 0 0 1px alpha(black, 0.1);
}
.dark .shortcut-card .key-cap {
    background-color: alpha(white, 0.08);
    box-shadow: inset 0 0 0 1px alpha(white, 0.12);
}
)css";

}  // namespace

void installInterfaceStyle() {
    static bool installed = false;
    GdkDisplay* display = gdk_display_get_default();
    if (installed || !display) return;
    installed = true;
    const GLibPtr<GtkCssProvider> provider(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), interfaceStyle, -1);
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider.get()),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

namespace {

void applyDarkClass(AdwStyleManager* manager, GParamSpec*, gpointer widget) {
    if (adw_style_manager_get_dark(manager)) {
        gtk_widget_add_css_class(GTK_WIDGET(widget), "dark");
    } else {
        gtk_widget_remove_css_class(GTK_WIDGET(widget), "dark");
    }
}

}  // namespace

void followDarkAppearance(Gtk::Widget& widget) {
    adw_init();
    AdwStyleManager* manager = adw_style_manager_get_default();
    applyDarkClass(manager, nullptr, widget.gobj());
    // Disconnected by GLib when the widget goes.
    g_signal_connect_object(manager, "notify::dark", G_CALLBACK(applyDarkClass), widget.gobj(), GConnectFlags{});
}

}  // namespace inkwarden
