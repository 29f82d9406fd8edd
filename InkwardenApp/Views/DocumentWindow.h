#pragma once

#include "InkwardenApp/Views/ContentView.h"

#include <gtkmm/applicationwindow.h>
#include <gtkmm/headerbar.h>

namespace inkwarden {

// The application's document window: 1000 x 700, titled "Inkwarden", a header bar carrying the
// content's title, and the window content below it. Ctrl+F, Ctrl+P, Ctrl+O and Ctrl+W are taken
// before the page or a text field sees them.
class DocumentWindow final : public Gtk::ApplicationWindow {
public:
    DocumentWindow(NavigationState& nav, AppearanceSettings& appearance, DocumentPane::Services services);

    // The window's content, for the application and for tests.
    ContentView& content() { return content_; }

private:
    bool onKeyPressed(guint keyval, Gdk::ModifierType state);

    NavigationState& nav_;
    Gtk::HeaderBar header_;
    ContentView content_;
};

}  // namespace inkwarden
