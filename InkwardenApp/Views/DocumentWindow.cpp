#include "InkwardenApp/Views/DocumentWindow.h"

#include "InkwardenApp/Views/WindowKeyMonitor.h"

namespace inkwarden {

DocumentWindow::DocumentWindow(NavigationState& nav, AppearanceSettings& appearance, DocumentPane::Services services)
    : content_(nav, appearance, std::move(services)), primaryMenu_(*this, nav) {
    set_title("Inkwarden");
    set_default_size(1000, 700);
    header_.set_title_widget(content_.titleLabel());
    set_titlebar(header_);
    set_child(content_);

    header_.pack_end(primaryMenu_.button());
    installKeyMonitor(*this, nav);
}

}  // namespace inkwarden
