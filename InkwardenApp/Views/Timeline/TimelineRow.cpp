#include "InkwardenApp/Views/Timeline/TimelineRow.h"

#include "InkwardenApp/Model/Files/TimelineFilter.h"
#include "InkwardenApp/Views/Desktop/Accessibility.h"

#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/gestureclick.h>

namespace inkwarden {

namespace {

// Eleven rows may say "README": the folder tells them apart for a screen reader as the eye does.
std::string accessibleName(const HistoryFile& entry) { return entry.displayName() + ", " + folderPath(entry); }

}  // namespace

TimelineRow::TimelineRow(const HistoryFile& entry) : entry_(entry) {
    add_css_class("timeline-row");
    // Tab and the arrow keys reach the rows; a click must not take the keyboard focus, which
    // would end the filter's keyboard mode before the row could open its document.
    set_focusable(true);
    set_focus_on_click(false);

    indicator_.add_css_class("row-indicator");
    indicator_.set_size_request(3, 32);
    indicator_.set_valign(Gtk::Align::CENTER);

    name_.add_css_class("row-name");
    name_.set_xalign(0);
    name_.set_wrap(true);
    name_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    name_.set_lines(2);
    name_.set_ellipsize(Pango::EllipsizeMode::END);
    name_.set_max_width_chars(1);  // the sidebar's width decides, not the name's length
    subtitle_.add_css_class("row-subtitle");
    folder_.add_css_class("row-folder");
    for (Gtk::Label* label : {&subtitle_, &folder_}) {
        label->set_xalign(0);
        label->set_ellipsize(Pango::EllipsizeMode::END);
        label->set_max_width_chars(1);
        label->set_single_line_mode(true);
    }
    texts_.set_margin_start(8);
    texts_.set_hexpand(true);
    texts_.set_valign(Gtk::Align::CENTER);
    texts_.append(name_);
    texts_.append(subtitle_);
    texts_.append(folder_);

    for (Gtk::Label* badge : {&primaryBadge_, &splitBadge_}) {
        badge->add_css_class("pane-badge");
        badge->set_size_request(18, 16);
    }
    badges_.set_valign(Gtk::Align::CENTER);
    badges_.append(primaryBadge_);
    badges_.append(splitBadge_);

    line_.add_css_class("row-line");
    line_.add_css_class("row-background");
    line_.append(indicator_);
    line_.append(texts_);
    line_.append(badges_);
    set_child(line_);

    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_enter().connect([this](double, double) {
        if (onPointerEnter) onPointerEnter();
    });
    motion->signal_leave().connect([this] {
        if (onPointerLeave) onPointerLeave();
    });
    add_controller(motion);
    auto secondary = Gtk::GestureClick::create();
    secondary->set_button(GDK_BUTTON_SECONDARY);
    secondary->signal_pressed().connect([this](int, double x, double y) {
        if (onContextClick) onContextClick(x, y);
    });
    add_controller(secondary);

    name_.set_text(entry_.displayName());
    folder_.set_text(folderName(entry_));
    set_tooltip_text(folderPath(entry_));
    setAccessibleLabel(*this, accessibleName(entry_));
    setLook({}, false, RowFill::none);
}

void TimelineRow::setEntry(const HistoryFile& entry, const std::string& subtitle) {
    if (entry.url != entry_.url) {
        name_.set_text(entry.displayName());
        folder_.set_text(folderName(entry));
        set_tooltip_text(folderPath(entry));
        setAccessibleLabel(*this, accessibleName(entry));
    }
    entry_ = entry;
    if (subtitle_.get_text().raw() != subtitle) {
        subtitle_.set_text(subtitle);
        setAccessibleDescription(*this, subtitle);
    }
}

void TimelineRow::setLook(const TimelineRowState& state, bool selected, RowFill fill) {
    setClass(indicator_, "active", state.isActive);
    setClass(indicator_, "open", state.isOpen && !state.isActive);
    setClass(*this, "active", state.isActive);
    setClass(*this, "open", state.isOpen && !state.isActive);
    // The document on screen is the selected one, for a screen reader too.
    gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_SELECTED, state.isActive, -1);
    badges_.set_visible(state.hasSplit && state.isOpen);
    primaryBadge_.set_visible(state.hasSplit && state.isPrimary);
    splitBadge_.set_visible(state.hasSplit && state.isSplit);
    // The background and the mark change at once: no transition is defined for them.
    fill_ = fill;
    setClass(line_, "selected", fill == RowFill::selected);
    setClass(line_, "hovered", fill == RowFill::hovered);
    // The selection mark is drawn by the background itself (a stripe 6 px from the row's edge).
    setClass(line_, "marked", selected);
}

std::string TimelineRow::badges() const {
    std::string shown;
    if (!badges_.get_visible()) return shown;
    if (primaryBadge_.get_visible()) shown += "1";
    if (splitBadge_.get_visible()) shown += "2";
    return shown;
}

std::string TimelineRow::indicator() const {
    if (indicator_.has_css_class("active")) return "active";
    if (indicator_.has_css_class("open")) return "open";
    return "";
}

void TimelineRow::setClass(Gtk::Widget& widget, const char* name, bool on) {
    if (on == widget.has_css_class(name)) return;
    if (on) {
        widget.add_css_class(name);
    } else {
        widget.remove_css_class(name);
    }
}

}  // namespace inkwarden
