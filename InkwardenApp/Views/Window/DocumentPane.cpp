#include "InkwardenApp/Views/Window/DocumentPane.h"

#include "InkwardenApp/Model/Diagnostics/PerformanceMetrics.h"
#include "InkwardenApp/Model/Navigation/Shortcuts.h"
#include "InkwardenApp/Views/Desktop/Accessibility.h"
#include "InkwardenApp/Views/Keyboard/Focus.h"
#include "InkwardenApp/Views/Keyboard/KeyChords.h"

#include <adwaita.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/root.h>

namespace inkwarden {

DocumentPane::Services DocumentPane::sharedServices(Workspace& workspace, Clipboard& clipboard) {
    return {DocumentRenderService::shared(), workspace, clipboard, Scheduler::main(),
            [](std::string_view metric, double ms, std::string_view context) {
                PerformanceMetrics::shared().record(std::string(metric), ms, std::string(context));
            },
            &ReadingPlaces::shared()};
}

DocumentPane::DocumentPane(std::filesystem::path url, AppearanceMode appearanceMode, Services services,
                           std::optional<Arrival> arrival)
    : Gtk::Box(Gtk::Orientation::VERTICAL), model_(std::move(url), appearanceMode, services, std::move(arrival)) {
    // A pane is made to be shown: its document is read and rendered while the web view and the
    // window are set up, which takes longer than rendering most documents.
    model_.appear();
    add_css_class("document-pane");
    buildFindBar();
    append(slide_);
    limitNotice_.add_css_class("limit-notice");
    limitNotice_.set_wrap(true);
    limitNotice_.set_visible(false);
    append(limitNotice_);

    webView_ =
        std::make_unique<MarkdownWebViewWidget>(model_.renderedHTML(), model_.renderedFolder(), model_.appearanceMode(),
                                                services.workspace, services.clipboard, services.scheduler);
    webView_->set_vexpand(true);
    webView_->set_hexpand(true);
    buildPageArea();
    model_.attachPage(&webView_->page());

    model_.changed().connect(sigc::mem_fun(*this, &DocumentPane::refresh));
    model_.notice().connect(sigc::mem_fun(*this, &DocumentPane::showNotice));
    model_.hoveredLinkChanged().connect(sigc::mem_fun(*this, &DocumentPane::refreshLinkPreview));
    model_.focusFindField().connect([this] { findField_.grab_focus(); });
    signal_map().connect([this] { model_.appear(); });
    signal_unmap().connect([this] { model_.disappear(); });
}

DocumentPane::~DocumentPane() {
    model_.disappear();
    model_.attachPage(nullptr);
}

void DocumentPane::buildPageArea() {
    toasts_ = adw_toast_overlay_new();
    adw_toast_overlay_set_child(ADW_TOAST_OVERLAY(toasts_), GTK_WIDGET(webView_->gobj()));
    pageArea_.set_child(*Glib::wrap(toasts_));
    pageArea_.set_vexpand(true);
    // Where a hovered link leads, at the bottom edge as browsers show it; it never takes the
    // pointer, so that it cannot hide what lies beneath it from a click.
    linkPreview_.add_css_class("link-preview");
    linkPreview_.set_halign(Gtk::Align::START);
    linkPreview_.set_valign(Gtk::Align::END);
    linkPreview_.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    linkPreview_.set_max_width_chars(80);
    linkPreview_.set_can_target(false);
    linkPreview_.set_visible(false);
    pageArea_.add_overlay(linkPreview_);
    append(pageArea_);
}

void DocumentPane::showNotice(const std::string& text) {
    notices_.push_back(text);
    AdwToast* toast = adw_toast_new(text.c_str());
    adw_toast_set_timeout(toast, 4);
    // The overlay takes the toast's only reference.
    adw_toast_overlay_add_toast(ADW_TOAST_OVERLAY(toasts_), toast);
}

void DocumentPane::refreshLinkPreview() {
    const std::string& preview = model_.hoveredLink();
    linkPreview_.set_text(preview);
    linkPreview_.set_visible(!preview.empty());
}

void DocumentPane::buildFindBar() {
    findBar_.add_css_class("find-bar");
    findIcon_.set_from_icon_name("system-search-symbolic");
    findIcon_.add_css_class("find-icon");

    findField_.set_has_frame(false);
    findField_.set_placeholder_text("Find in document…");
    findField_.set_hexpand(true);
    findField_.add_css_class("find-field");
    setAccessibleLabel(findField_, "Find in document");
    findCount_.add_css_class("find-count");
    findField_.signal_changed().connect([this] {
        if (refreshingFindField_) return;
        model_.setFindQuery(findField_.get_text());
        askFindCount();
    });
    findField_.signal_activate().connect([this] {
        model_.findNext();
        askFindCount();
    });
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType state) { return onFindKey(keyval, state); }, false);
    findField_.add_controller(keys);

    previousButton_.set_icon_name("go-up-symbolic");
    previousButton_.set_tooltip_text(shortcutTooltip("Previous Match", Shortcut::previousMatch));
    nextButton_.set_icon_name("go-down-symbolic");
    nextButton_.set_tooltip_text(shortcutTooltip("Next Match", Shortcut::nextMatch));
    closeButton_.set_icon_name("window-close-symbolic");
    setAccessibleLabel(previousButton_, "Previous Match");
    setAccessibleLabel(nextButton_, "Next Match");
    setAccessibleLabel(closeButton_, "Close find bar");
    for (Gtk::Button* button : {&previousButton_, &nextButton_, &closeButton_}) {
        button->set_has_frame(false);
        button->set_focus_on_click(false);
        button->add_css_class("find-button");
    }
    closeButton_.add_css_class("find-close");
    previousButton_.signal_clicked().connect([this] {
        model_.findPrevious();
        askFindCount();
    });
    nextButton_.signal_clicked().connect([this] {
        model_.findNext();
        askFindCount();
    });
    closeButton_.signal_clicked().connect([this] { model_.dismissFind(); });

    findBar_.append(findIcon_);
    findBar_.append(findField_);
    findBar_.append(findCount_);
    findBar_.append(previousButton_);
    findBar_.append(nextButton_);
    findBar_.append(closeButton_);

    // The bar slides in from the top edge and fades at the same time.
    fade_.set_transition_type(Gtk::RevealerTransitionType::CROSSFADE);
    fade_.set_child(findBar_);
    slide_.set_transition_type(Gtk::RevealerTransitionType::SLIDE_DOWN);
    slide_.set_child(fade_);
    refresh();
}

bool DocumentPane::onFindKey(guint keyval, Gdk::ModifierType state) {
    switch (keyChord(keyval, state)) {
        case KeyChord::escape: model_.dismissFind(); return true;
        case KeyChord::shiftReturn:
            model_.findPrevious();
            askFindCount();
            return true;
        default: return false;
    }
}

bool DocumentPane::findFieldHasFocus() {
    // The entry itself never holds the focus: its text child does.
    return holdsFocus(findField_);
}

void DocumentPane::refresh() {
    const bool show = model_.showFindBar();
    if (show && !slide_.get_reveal_child()) {
        // A revealer keeps its child unmapped until the first frame of its animation, and an
        // unmapped field drops the keys typed meanwhile: the first letter typed right after
        // Ctrl+F went missing whenever it came before that frame. The bar therefore appears at
        // once, so that the field holds the focus before the request returns; it still slides
        // and fades away when closed.
        slide_.set_transition_type(Gtk::RevealerTransitionType::NONE);
        fade_.set_transition_type(Gtk::RevealerTransitionType::NONE);
    }
    slide_.set_reveal_child(show);
    fade_.set_reveal_child(show);
    slide_.set_transition_type(Gtk::RevealerTransitionType::SLIDE_DOWN);
    fade_.set_transition_type(Gtk::RevealerTransitionType::CROSSFADE);
    if (findField_.get_text().raw() != model_.findQuery()) {
        refreshingFindField_ = true;
        findField_.set_text(model_.findQuery());
        refreshingFindField_ = false;
    }
    const bool matches = !model_.findQuery().empty();
    previousButton_.set_visible(matches);
    nextButton_.set_visible(matches);
    // Leaving the find field gives the keyboard back to the page and its reading keys.
    if (!show && webView_ && findFieldHasFocus()) gtk_widget_grab_focus(GTK_WIDGET(webView_->webView()));
    if (model_.findQuery().empty()) findCount_.set_visible(false);
    limitNotice_.set_visible(model_.showsVersionWithinLimit());
}

void DocumentPane::askFindCount() {
    if (model_.findQuery().empty() || !webView_) return;
    // Asked after the find calls just sent, so the page answers for them. A find over a long
    // document takes a while; the count of a query typed over since is not shown, nor the one
    // before it meanwhile, so the first count shown for a query is its own.
    if (model_.findQuery() != countedQuery_) findCount_.set_visible(false);
    countedQuery_ = model_.findQuery();
    webView_->findStatus([this, alive = std::weak_ptr<int>(alive_), query = model_.findQuery()](int current, int total) {
        if (alive.expired() || model_.findQuery() != query) return;
        findCount_.set_text(total == 0 ? "No matches" : std::to_string(current + 1) + " of " + std::to_string(total));
        findCount_.set_visible(true);
    });
}

}  // namespace inkwarden
