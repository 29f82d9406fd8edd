#pragma once

#include "InkwardenApp/Views/ContentView.h"
#include "InkwardenApp/Views/PrimaryMenu.h"

#include <gtkmm/applicationwindow.h>
#include <gtkmm/headerbar.h>

namespace inkwarden {

// The application's document window: 1000 x 700, titled "Inkwarden", a header bar carrying the
// content's title and the primary menu, and the window content below it. The key monitor sees
// every key press first.
class DocumentWindow final : public Gtk::ApplicationWindow {
public:
    DocumentWindow(NavigationState& nav, AppearanceSettings& appearance, DocumentPane::Services services);

    // The window's content, for the application and for tests.
    ContentView& content() { return content_; }

private:
    Gtk::HeaderBar header_;
    ContentView content_;
    PrimaryMenu primaryMenu_;
};

}  // namespace inkwarden
