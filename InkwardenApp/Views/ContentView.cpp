/*
 * Switches the window's content between an empty state and one DocumentPane, driven by navigation
 * change notices. The pane is built for the first document, reused through setURL for later ones
 * and destroyed when the URL goes empty; its callbacks write activation, find and print back into
 * the navigation state, while the pane's find and print flags are copied from it. Appearance mode
 * changes are forwarded to the pane's model, and the title label follows the current URL.
 */
#include "InkwardenApp/Views/ContentView.h"

#include "InkwardenApp/Views/InterfaceStyle.h"

namespace inkwarden {

ContentView::ContentView(NavigationState& nav, AppearanceSettings& appearance, DocumentPane::Services services)
    : Gtk::Box(Gtk::Orientation::VERTICAL), nav_(nav), appearance_(appearance), services_(std::move(services)) {
    installInterfaceStyle();
    buildEmptyState();
    // Without a split the strip that marks the active pane stays transparent; it keeps the pane
    // where it will sit once a second pane can appear beside it.
    activityStrip_.set_size_request(-1, 2);
    paneColumn_.append(activityStrip_);
    paneColumn_.set_vexpand(true);
    append(emptyState_);
    append(paneColumn_);
    title_.add_css_class("window-title");

    // The connections are kept so the destructor can disconnect them and no notice reaches the
    // view after it is gone.
    navigationChanged_ = nav_.changed().connect(sigc::mem_fun(*this, &ContentView::onNavigationChanged));
    appearanceChanged_ = appearance_.signalModeChanged().connect([this](AppearanceMode mode) {
        if (pane_) pane_->model().setAppearanceMode(mode);
    });
    // Shows whatever document is already current, since only later changes arrive through the
    // signal.
    showCurrentDocument();
}

ContentView::~ContentView() {
    navigationChanged_.disconnect();
    appearanceChanged_.disconnect();
}

void ContentView::buildEmptyState() {
    emptyState_.add_css_class("empty-state");
    emptyState_.set_vexpand(true);
    emptyState_.set_hexpand(true);
    emptyState_.set_can_target(false);  // no clicks, no drops
    topSpace_.set_vexpand(true);
    bottomSpace_.set_vexpand(true);
    emptySymbol_.set_from_icon_name("text-x-generic-symbolic");
    emptySymbol_.add_css_class("empty-symbol");
    emptyTitle_.set_text("Open a Markdown File");
    emptyTitle_.add_css_class("empty-title");
    emptyShortcut_.set_text("Ctrl+O");
    emptyShortcut_.add_css_class("empty-shortcut");
    credit_.set_text("Inkwarden by Tarnbridge");
    credit_.add_css_class("empty-credit");
    for (Gtk::Widget* child : std::initializer_list<Gtk::Widget*>{&topSpace_, &emptySymbol_, &emptyTitle_,
                                                                  &emptyShortcut_, &bottomSpace_, &credit_}) {
        emptyState_.append(*child);
    }
}

void ContentView::onNavigationChanged(NavigationState::Field field) {
    switch (field) {
        case NavigationState::Field::currentURL: showCurrentDocument(); break;
        case NavigationState::Field::showFindBar:
            if (pane_) pane_->model().setShowFindBar(nav_.showFindBar());
            break;
        case NavigationState::Field::triggerPrint:
            if (pane_) pane_->model().setTriggerPrint(nav_.triggerPrint());
            break;
        // Fields other than these three do not concern this view.
        default: break;
    }
}

void ContentView::showCurrentDocument() {
    const NavigationState::URL& url = nav_.currentURL();
    if (!url) {
        if (pane_) {
            // The widget is taken out of the column before its C++ object is destroyed.
            paneColumn_.remove(*pane_);
            pane_.reset();
        }
    } else if (pane_) {
        // An existing pane is reused for a new URL rather than rebuilt.
        pane_->model().setURL(*url);
    } else {
        pane_ = std::make_unique<DocumentPane>(*url, appearance_.mode(), services_);
        pane_->set_vexpand(true);
        DocumentPaneModel& model = pane_->model();
        model.onActivated = [this] {
            // The check keeps a click in the already active pane from raising another navigation
            // change.
            if (nav_.activePane() != ActivePane::primary) nav_.setActivePane(ActivePane::primary);
        };
        model.onDismissFind = [this] { nav_.setShowFindBar(false); };
        model.onPrintDone = [this] { nav_.setTriggerPrint(false); };
        paneColumn_.append(*pane_);
        // The new pane starts with the find and print requests already standing, since their
        // change notices came before it existed.
        model.setShowFindBar(nav_.showFindBar());
        model.setTriggerPrint(nav_.triggerPrint());
        // The reading keys work at once, without a click into the page first.
        gtk_widget_grab_focus(GTK_WIDGET(pane_->webView().webView()));
    }
    // Exactly one of the empty state and the pane column is visible at a time.
    emptyState_.set_visible(!pane_);
    paneColumn_.set_visible(static_cast<bool>(pane_));
    updateTitle();
}

void ContentView::updateTitle() {
    const NavigationState::URL& url = nav_.currentURL();
    title_.set_text(url ? url->stem().string() : "Inkwarden");
    if (url) {
        title_.remove_css_class("window-title-empty");
    } else {
        title_.add_css_class("window-title-empty");
    }
}

}  // namespace inkwarden
