#pragma once

#include <gtkmm/application.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/window.h>
#include <gtkmm/windowhandle.h>

#include <array>
#include <memory>
#include <string_view>

namespace inkwarden {

// The About panel: the application's icon, name, version and rights line, and a button that
// unfolds the list of the open-source parts the program is made of, with their licences. 300
// pixels wide, not resizable; its height follows the list.
class AboutWindow final : public Gtk::Window {
public:
    struct Library {
        std::string_view name;
        std::string_view licence;
    };
    // The libraries and fonts the program ships with or links, in the order shown.
    static const std::array<Library, 11> libraries;

    // The version line: "Version " and version, or "1.0.0" when version is empty.
    static std::string versionLine(std::string_view version);

    AboutWindow();

    // Whether the library list is unfolded.
    bool showAcknowledgments() const { return showAcknowledgments_; }
    // Unfolds or folds the list, sliding over 0.2 s.
    void setShowAcknowledgments(bool show);
    // The button that folds and unfolds the list, for tests.
    Gtk::Button& acknowledgmentsButton() { return acknowledgmentsButton_; }

private:
    void buildHeader();
    void buildLibraries();

    bool showAcknowledgments_ = false;
    Gtk::HeaderBar titlebar_;
    Gtk::WindowHandle handle_;
    Gtk::Box content_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box header_{Gtk::Orientation::VERTICAL, 10};
    Gtk::Image icon_;
    Gtk::Label name_;
    Gtk::Label version_;
    Gtk::Label rights_;
    Gtk::Button acknowledgmentsButton_;
    Gtk::Revealer librariesRevealer_;
    Gtk::Box libraries_{Gtk::Orientation::VERTICAL, 8};
};

// The application's one About panel: a request while it is shown brings it forward; after the
// reader closed it, the next request makes a fresh one, folded again.
class AboutPanel {
public:
    // Shows the panel, a window of application and transient for parent where they are given.
    void show(Gtk::Application* application, Gtk::Window* parent);
    // The panel made last, shown or closed; null before the first request.
    AboutWindow* window() { return window_.get(); }

private:
    std::unique_ptr<AboutWindow> window_;
};

}  // namespace inkwarden
