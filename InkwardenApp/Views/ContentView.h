#pragma once

#include "InkwardenApp/Model/AppearanceSettings.h"
#include "InkwardenApp/Model/NavigationState.h"
#include "InkwardenApp/Views/DocumentPane.h"

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <memory>

namespace inkwarden {

// The content of the document window: the primary document's pane, or the window's empty state
// while no document is open, and the title that goes with it. Everything it shows comes from the
// navigation state; the find and print requests travel to the pane and come back reset.
class ContentView final : public Gtk::Box {
public:
    ContentView(NavigationState& nav, AppearanceSettings& appearance, DocumentPane::Services services);
    ~ContentView() override;

    // The window title: "Inkwarden" without a document, else the document's name without its
    // extension. The window puts it into its header bar.
    Gtk::Label& titleLabel() { return title_; }
    // The pane of the primary document, or null while the empty state shows.
    DocumentPane* primaryPane() { return pane_.get(); }

private:
    void buildEmptyState();
    void onNavigationChanged(NavigationState::Field field);
    void showCurrentDocument();
    void updateTitle();

    NavigationState& nav_;
    AppearanceSettings& appearance_;
    DocumentPane::Services services_;

    Gtk::Box emptyState_{Gtk::Orientation::VERTICAL, 12};
    Gtk::Box topSpace_;
    Gtk::Image emptySymbol_;
    Gtk::Label emptyTitle_;
    Gtk::Label emptyShortcut_;
    Gtk::Box bottomSpace_;
    Gtk::Label credit_;

    Gtk::Box paneColumn_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box activityStrip_;
    std::unique_ptr<DocumentPane> pane_;
    Gtk::Label title_;

    sigc::connection navigationChanged_;
    sigc::connection appearanceChanged_;
};

}  // namespace inkwarden
