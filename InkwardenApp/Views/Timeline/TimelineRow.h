#pragma once

#include "InkwardenApp/Model/Files/HistoryFile.h"
#include "InkwardenApp/Model/Files/TimelineRowState.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/listboxrow.h>

#include <functional>
#include <string>

namespace inkwarden {

// One entry of the timeline: the pane bar, the name (two lines at most), when it was opened and
// created, its folder and, while two panes show, the badges of the panes that show it. The
// sidebar owns the rows, keeps them across changes of the timeline and tells each what to show;
// a row has no state of its own beyond what it was last told. Interface-thread only.
class TimelineRow final : public Gtk::ListBoxRow {
public:
    explicit TimelineRow(const HistoryFile& entry);

    const HistoryFile& entry() const { return entry_; }
    // Shows entry (the same document, perhaps stamped anew) with subtitle; texts that did not
    // change are not touched.
    void setEntry(const HistoryFile& entry, const std::string& subtitle);
    // Bar, badges, name brightness, background and selection mark.
    void setLook(const TimelineRowState& state, bool selected, RowFill fill);

    // Where the sidebar keeps the row: its place in the list, its age group, whether the filter
    // shows it. Read by the list's sort, header and filter functions.
    int order = 0;
    HistoryGroup group = HistoryGroup::today;
    bool matchesFilter = true;

    // The pointer entered or left the row.
    std::function<void()> onPointerEnter;
    std::function<void()> onPointerLeave;
    // Secondary click at (x, y) in the row's coordinates.
    std::function<void(double x, double y)> onContextClick;

    // What the row shows, for tests.
    const Gtk::Label& nameLabel() const { return name_; }
    const Gtk::Label& subtitleLabel() const { return subtitle_; }
    const Gtk::Label& folderLabel() const { return folder_; }
    // The texts of the badges shown, top to bottom ("1", "2").
    std::string badges() const;
    bool hasSelectionMark() const { return line_.has_css_class("marked"); }
    // "active", "open" or "" for the pane bar.
    std::string indicator() const;
    // The background: none, selected or hovered.
    RowFill fill() const { return fill_; }

private:
    static void setClass(Gtk::Widget& widget, const char* name, bool on);

    HistoryFile entry_;
    RowFill fill_ = RowFill::none;
    Gtk::Box line_{Gtk::Orientation::HORIZONTAL, 0};  // also the row's background
    Gtk::Box indicator_;
    Gtk::Box texts_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Label name_;
    Gtk::Label subtitle_;
    Gtk::Label folder_;
    Gtk::Box badges_{Gtk::Orientation::VERTICAL, 2};
    Gtk::Label primaryBadge_{"1"};
    Gtk::Label splitBadge_{"2"};
};

}  // namespace inkwarden
