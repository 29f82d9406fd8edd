/*
 * The About window shows the application's icon, name, version line and rights line, and an
 * "Acknowledgments" button that folds open a slide-down list of open source libraries with their
 * licences. setShowAcknowledgments is the one place that flips the fold and relabels the button.
 * AboutPanel::show keeps a single window: a visible one is brought forward, and otherwise a new,
 * folded window is built and tied to the application and the parent when they are given.
 */
#include "InkwardenApp/Views/Window/AboutWindow.h"

#include "InkwardenApp/BuildSettings.h"

#include <gtk/gtk.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/separator.h>

#include <initializer_list>

#include <string>

namespace inkwarden {

namespace {

constexpr const char* iconName = "com.tarnbridge.Inkwarden";
constexpr const char* rightsLine = "© 2026 Tarnbridge. All rights reserved.";
// The revealer's slide time, in milliseconds.
constexpr unsigned unfoldMilliseconds = 200;

// The label is managed, so the box it is appended to owns it.
Gtk::Label* libraryLabel(std::string_view text, const char* cssClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(Glib::ustring(std::string(text)));
    label->add_css_class(cssClass);
    return label;
}

}  // namespace

// The list shows these in this order; the array's size is part of its type, so adding or removing
// an entry means changing the count in the declaration too.
const std::array<AboutWindow::Library, 11> AboutWindow::libraries = {{
    {"cmark-gfm", "BSD-2-Clause"},
    {"Gumbo", "Apache 2.0"},
    {"ICU", "Unicode-DFS-2016"},
    {"highlight.js", "BSD-3-Clause"},
    {"WebKitGTK", "LGPL-2.1, BSD-2-Clause"},
    {"GTK", "LGPL-2.1+"},
    {"gtkmm", "LGPL-2.1+"},
    {"libadwaita", "LGPL-2.1+"},
    {"nlohmann/json", "MIT"},
    {"Geist", "OFL-1.1"},
    {"Newsreader", "OFL-1.1"},
}};

// An empty build version falls back to a fixed default; "2.3" gives "Version 2.3".
std::string AboutWindow::versionLine(std::string_view version) {
    return "Version " + std::string(version.empty() ? "1.0.0" : version);
}

AboutWindow::AboutWindow() {
    add_css_class("about-panel");
    set_title("About Inkwarden");
    set_resizable(false);
    // A height of -1 leaves the height to the content.
    set_default_size(300, -1);
    buildHeader();
    buildLibraries();
    // The window cannot be resized, so this width request holds its width at 300.
    content_.set_size_request(300, -1);
    content_.append(header_);
    content_.append(librariesRevealer_);
    // Titled and closable only, and moved by dragging anywhere on it, like a utility panel.
    titlebar_.set_decoration_layout(":close");
    titlebar_.add_css_class("flat");
    set_titlebar(titlebar_);
    handle_.set_child(content_);
    set_child(handle_);
    // Escape closes it, as it closes every panel and dialog of the desktop.
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType) {
            // Only Escape is taken; every other key goes on to the window's other handlers.
            if (keyval != GDK_KEY_Escape) return false;
            close();
            return true;
        },
        false);
    add_controller(keys);
}

void AboutWindow::buildHeader() {
    header_.set_margin_start(24);
    header_.set_margin_end(24);
    header_.set_margin_top(20);
    header_.set_margin_bottom(16);
    header_.set_halign(Gtk::Align::CENTER);

    icon_.set_from_icon_name(iconName);
    icon_.set_pixel_size(96);
    // The image has no text of its own, so it is given a label for screen readers.
    gtk_accessible_update_property(GTK_ACCESSIBLE(icon_.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Inkwarden icon", -1);
    name_.set_text("Inkwarden");
    name_.add_css_class("about-name");
    version_.set_text(versionLine(buildSettings::version));
    version_.add_css_class("about-version");
    rights_.set_text(rightsLine);
    rights_.add_css_class("about-rights");
    // Wrapping and centring let a long rights line fit the fixed width.
    rights_.set_wrap(true);
    rights_.set_justify(Gtk::Justification::CENTER);

    acknowledgmentsButton_.set_label("Acknowledgments");
    acknowledgmentsButton_.add_css_class("link");
    acknowledgmentsButton_.add_css_class("flat");
    acknowledgmentsButton_.add_css_class("about-acknowledgments");
    acknowledgmentsButton_.set_halign(Gtk::Align::CENTER);
    acknowledgmentsButton_.signal_clicked().connect([this] { setShowAcknowledgments(!showAcknowledgments_); });

    for (Gtk::Widget* widget :
         std::initializer_list<Gtk::Widget*>{&icon_, &name_, &version_, &rights_, &acknowledgmentsButton_}) {
        header_.append(*widget);
    }
}

void AboutWindow::buildLibraries() {
    auto* rule = Gtk::make_managed<Gtk::Box>();
    rule->add_css_class("about-rule");
    libraries_.append(*rule);

    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    list->set_margin_start(24);
    list->set_margin_end(24);
    list->set_margin_bottom(16);
    auto* title = libraryLabel("OPEN SOURCE LIBRARIES", "about-section-title");
    title->set_halign(Gtk::Align::START);
    // The title is shown in capitals; the accessible label gives screen readers the words in
    // ordinary case.
    gtk_accessible_update_property(GTK_ACCESSIBLE(title->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   "Open Source Libraries", -1);
    list->append(*title);
    for (const Library& library : libraries) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
        auto* name = libraryLabel(library.name, "about-library");
        name->set_hexpand(true);
        name->set_halign(Gtk::Align::START);
        row->append(*name);
        auto* licence = libraryLabel(library.licence, "about-licence");
        licence->set_valign(Gtk::Align::CENTER);
        row->append(*licence);
        list->append(*row);
    }
    libraries_.append(*list);

    librariesRevealer_.set_transition_type(Gtk::RevealerTransitionType::SLIDE_DOWN);
    librariesRevealer_.set_transition_duration(unfoldMilliseconds);
    librariesRevealer_.set_child(libraries_);
    // Every new window starts folded.
    librariesRevealer_.set_reveal_child(false);
}

void AboutWindow::setShowAcknowledgments(bool show) {
    // A request for the state already shown changes neither the label nor the revealer.
    if (show == showAcknowledgments_) return;
    showAcknowledgments_ = show;
    acknowledgmentsButton_.set_label(show ? "Hide Acknowledgments" : "Acknowledgments");
    librariesRevealer_.set_reveal_child(show);
}

void AboutPanel::show(Gtk::Application* application, Gtk::Window* parent) {
    // A window that is still on screen is only raised, so one click never makes a second window.
    if (window_ && window_->is_visible()) {
        window_->present();
        return;
    }
    // A closed panel is replaced, so that the new one starts folded.
    window_ = std::make_unique<AboutWindow>();
    // A null application or parent is skipped; the window is then registered with neither or kept
    // above no window.
    if (application) application->add_window(*window_);
    if (parent) window_->set_transient_for(*parent);
    window_->present();
}

}  // namespace inkwarden
